/* Plug-ins for the loader tests, one per build flag:
 * TEST_OBJECT  the object interface; records the calls it gets, GetFile returns the record
 * TEST_CRASH   crashes in Draw
 * TEST_HANG    never returns from Draw
 * TEST_EMPTY   exports nothing the player knows
 * TEST_DRAW_ONLY exports only Draw */
#include <kvrplayer/plugin.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

/* Writes `colour` into every pixel, row by row, stepping rows by `stride` rather than `width`; a
   null canvas or null pixel buffer leaves it doing nothing. It is marked unused because only the
   object and Draw-only builds call it. */
__attribute__((unused)) static void fillAll(KvrPluginCanvas* c, uint32_t colour) {
    if (c == NULL || c->pixels == NULL) return;
    for (int y = 0; y < c->height; ++y)
        for (int x = 0; x < c->width; ++x) c->pixels[y * c->stride + x] = colour;
}

#if defined(TEST_OBJECT)
/* Log of the calls received, in arrival order, each entry ending in ';'. Static storage starts it
   empty, and getFile hands this same buffer back. */
static char record[4096];
static int data;
/* Appends at the current end of the log; once the buffer is nearly full, snprintf truncates, so
   later entries are cut short or dropped instead of running past it. */
static void note(const char* what) {
    size_t used = strlen(record);
    snprintf(record + used, sizeof record - used, "%s;", what);
}
static void setString(KvrPluginObject* self, const char* t) {
    (void)self;
    char b[256];
    snprintf(b, sizeof b, "string=%s", t);
    note(b);
}
static void setIntString(KvrPluginObject* self, const char* t) {
    (void)self;
    char b[256];
    snprintf(b, sizeof b, "intstring=%s", t);
    note(b);
}
static void setData(KvrPluginObject* self, int v) {
    (void)self;
    /* Stored so that getData and Bump work on the value set here. */
    data = v;
    note("data");
}
static int getData(KvrPluginObject* self) {
    (void)self;
    /* Doubled so the value read back shows it came through the plugin: after setData(3) getData
       gives 6, and after one Bump it gives 8. */
    return data * 2;
}
static void setParent(KvrPluginObject* self, void* w) {
    (void)self;
    /* Only a null window is logged as plain "parent"; any other pointer is logged as "parent?". */
    note(w == NULL ? "parent" : "parent?");
}
static void draw(KvrPluginObject* self, KvrPluginCanvas* c, int x, int y, int w, int h) {
    (void)self;
    char b[128];
    snprintf(b, sizeof b, "draw %d,%d %dx%d", x, y, w, h);
    note(b);
    fillAll(c, 0x00FF00);
}
static void setValue(KvrPluginObject* self, float v) {
    (void)self;
    /* Likewise, only exactly 0.0 logs "value0"; any other value logs "value?". */
    note(v == 0.0f ? "value0" : "value?");
}
static int setRect(KvrPluginObject* self, int w, int h, int l, int t, int a, int b2) {
    (void)self;
    char b[128];
    snprintf(b, sizeof b, "rect %d %d %d %d %d %d", w, h, l, t, a, b2);
    note(b);
    return 0;
}
static void pic3(KvrPluginObject* self, KvrPluginPicture p, int w, int h) {
    (void)self;
    char b[64];
    snprintf(b, sizeof b, "pic3 %dx%d", w, h);
    note(b);
    (void)p;
}
static int pic2(KvrPluginObject* self, int high, KvrPluginPicture p, int w, int h) {
    (void)self;
    char b[64];
    snprintf(b, sizeof b, "pic2 %d %dx%d", high, w, h);
    note(b);
    (void)p;
    return 0;
}
static int64_t pic1(KvrPluginObject* self, KvrPluginPicture p, int w, int h) {
    (void)self;
    char b[64];
    /* Logs the first picture element, or -1 when the picture pointer is null. */
    snprintf(b, sizeof b, "pic1 %dx%d first=%d", w, h, p != NULL ? p[0] : -1);
    note(b);
    /* Returns 7 in the upper 32 bits and zero in the lower 32, so a caller that kept only the low
       half would see 0 instead. */
    return (int64_t)7 << 32;
}
static void down(KvrPluginObject* self, int x, int y) {
    (void)self;
    char b[64];
    snprintf(b, sizeof b, "down %d %d", x, y);
    note(b);
}
static int capture(KvrPluginObject* self) {
    (void)self;
    return 2;
}
static const char* getFile(KvrPluginObject* self) {
    (void)self;
    return record;
}
static void setFile(KvrPluginObject* self, const char* t) {
    (void)self;
    char b[256];
    snprintf(b, sizeof b, "file=%s", t);
    note(b);
}
static const char* partner(KvrPluginObject* self) {
    (void)self;
    return "Other";
}
static void partnerRect(KvrPluginObject* self, const KvrPluginRect* r) {
    (void)self;
    char b[64];
    snprintf(b, sizeof b, "partner %d %d %d %d", r->left, r->top, r->right, r->bottom);
    note(b);
}
static const KvrPluginObjectTable table = {
    .setString = setString,
    .setIntString = setIntString,
    .setData = setData,
    .getData = getData,
    .setParentWindow = setParent,
    .draw = draw,
    .setValue = setValue,
    .setRect = setRect,
    .setPicture3 = pic3,
    .setPicture2 = pic2,
    .setPicture1 = pic1,
    .mouseDown = down,
    .captureMouse = capture,
    .getFile = getFile,
    .setFile = setFile,
    .partnerName = partner,
    .setPartnerRect = partnerRect,
};
/* A single static object shared by every CreateObject call; its only initialised member points at
   the function table above. */
static KvrPluginObject object = {&table};
KVR_PLUGIN_EXPORT KvrPluginObject* CreateObject(void) { return &object; }
KVR_PLUGIN_EXPORT int GetType(void) { return 5; }
KVR_PLUGIN_EXPORT const char* GetInfo(void) { return "object test"; }
KVR_PLUGIN_EXPORT void SetPath(const char* p) {
    char b[512];
    snprintf(b, sizeof b, "path=%s", p);
    note(b);
}
/* Changes the stored data from outside the object interface, so a later getData shows the change. */
KVR_PLUGIN_EXPORT void Bump(void) { ++data; }
#elif defined(TEST_CRASH)
KVR_PLUGIN_EXPORT void Draw(KvrPluginCanvas* c, int x, int y, int w, int h) {
    (void)c, (void)x, (void)y, (void)w, (void)h;
    /* Raises the signal directly rather than touching bad memory, so every call to Draw crashes. */
    raise(SIGSEGV);
}
KVR_PLUGIN_EXPORT int GetData(void) { return 1; }
#elif defined(TEST_HANG)
KVR_PLUGIN_EXPORT void Draw(KvrPluginCanvas* c, int x, int y, int w, int h) {
    (void)c, (void)x, (void)y, (void)w, (void)h;
    /* pause returns after any handled signal, and the loop waits again, so Draw never returns. */
    for (;;) pause();
}
#elif defined(TEST_EMPTY)
/* Gives the library one export, but none of the names the other builds export. */
KVR_PLUGIN_EXPORT int SomethingElse(void) { return 0; }
#elif defined(TEST_DRAW_ONLY)
KVR_PLUGIN_EXPORT void Draw(KvrPluginCanvas* c, int x, int y, int w, int h) {
    (void)x, (void)y, (void)w, (void)h;
    fillAll(c, 0x0000FF);
}
#endif
