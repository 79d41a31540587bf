/*
 * kvrplayer plug-in interface.
 *
 * A plug-in is a shared library (.so) that a Plug-in object of a project names. It lends its
 * rectangle on the page to the library, which draws it, receives pointer events there and
 * exchanges values with the project's scripts.
 *
 * Where the player looks: the name as the project writes it (when it holds a folder), else the
 * project's folder and the name; then the project's folder and the file name; then the folder
 * "Plugins" beside the project and the file name. Names are matched without regard to case, and
 * a name ending in ".dll" is looked for as ".so" first.
 *
 * The player runs each plug-in in a child process of its own: a plug-in that crashes or hangs
 * (a call that does not return within 5 seconds) is stopped and the player carries on without it.
 *
 * A library exports any of the functions below with C linkage; each is optional and looked up by
 * name when it is needed. All strings are 8-bit and zero-terminated; a string a function returns
 * is copied by the player at once and may be overwritten by the next call.
 *
 * Order of calls after loading: GetType, GetInfo, Copyright, GetShortInfo, then CreateObject;
 * without an object, CaptureMouse. At set-up: SetParentWindow, (object: slots 26, 27, 12, 11,
 * 10), SetIntString, SetString, SetPath, (object: slots 9 and 8). Then Draw whenever the page is
 * drawn, pointer events, and the script exchanges.
 *
 *   int         GetType(void);
 *   const char* GetInfo(void);
 *   const char* Copyright(void);
 *   const char* GetShortInfo(void);
 *   void        SetPath(const char* folder);           the project's folder
 *   KvrPluginObject* CreateObject(void);               see "Object interface" below
 *   int         CaptureMouse(void);                    pointer level, see below
 *   void        SetParentWindow(void* window);         always NULL on this system
 *   void        SetIntString(const char* text);        the object's first parameter text
 *   void        SetString(const char* text);           the object's second parameter text
 *   void        Draw(KvrPluginCanvas* canvas, int x, int y, int width, int height);
 *   void        MouseDown(int x, int y);   MouseUp, RMouseDown, RMouseUp, MouseMove likewise
 *   void        SetData(int value);        int GetData(void);
 *   void        SetFile(const char* text); const char* GetFile(void);
 *   void        AnyOtherName(void);        run by the script command PluginRun
 *
 * Pointer positions are relative to the object's top-left corner. The pointer level decides which
 * events reach the plug-in: 0 none, 1 presses and releases, 2 or more also moves.
 */
#ifndef KVRPLAYER_PLUGIN_H
#define KVRPLAYER_PLUGIN_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define KVR_PLUGIN_EXPORT __attribute__((visibility("default")))

/*
 * The surface Draw paints on: 32-bit pixels 0x00RRGGBB, rows top to bottom. It holds the page
 * as drawn so far under the object's rectangle; what the plug-in leaves there is shown.
 * The page pixel (x, y) is pixels[(y - top) * stride + (x - left)] for left <= x < left + width
 * and top <= y < top + height; nothing outside that may be touched.
 */
typedef struct KvrPluginCanvas {
    uint32_t* pixels;
    int32_t left, top;
    int32_t width, height;
    int32_t stride; /* pixels per row */
} KvrPluginCanvas;

/* A picture handed to an object at set-up: 24-bit pixels (red, green, blue), rows top to bottom,
 * no padding. */
typedef const uint8_t* KvrPluginPicture;

/* The rectangle of another object (slot 27): left, top, right, bottom. */
typedef struct KvrPluginRect {
    int32_t left, top, right, bottom;
} KvrPluginRect;

/*
 * Object interface: CreateObject may return an object whose table of functions is used in place
 * of the exports. Each entry may be NULL (skipped). The slots keep their numbers; the reserved
 * ones are never called.
 */
typedef struct KvrPluginObject KvrPluginObject;
typedef struct KvrPluginObjectTable {
    /* slot 0 */ void (*reserved0)(KvrPluginObject* self);
    /* slot 1 */ void (*setString)(KvrPluginObject* self, const char* text);
    /* slot 2 */ void (*reserved2)(KvrPluginObject* self);
    /* slot 3 */ void (*setIntString)(KvrPluginObject* self, const char* text);
    /* slot 4 */ void (*setData)(KvrPluginObject* self, int value);
    /* slot 5 */ int (*getData)(KvrPluginObject* self);
    /* slot 6 */ void (*setParentWindow)(KvrPluginObject* self, void* window);
    /* slot 7 */ void (*draw)(KvrPluginObject* self, KvrPluginCanvas* canvas, int x, int y,
                              int width, int height);
    /* slot 8 */ void (*setValue)(KvrPluginObject* self, float value);
    /* slot 9 */ int (*setRect)(KvrPluginObject* self, int width, int height, int left, int top,
                                int zero1, int zero2);
    /* slot 10 */ void (*setPicture3)(KvrPluginObject* self, KvrPluginPicture pixels, int width,
                                      int height);
    /* slot 11 */ int (*setPicture2)(KvrPluginObject* self, int high, KvrPluginPicture pixels,
                                     int width, int height);
    /* slot 12 */ int64_t (*setPicture1)(KvrPluginObject* self, KvrPluginPicture pixels, int width,
                                         int height);
    /* slot 13 */ void (*reserved13)(KvrPluginObject* self);
    /* slot 14 */ void (*mouseMove)(KvrPluginObject* self, int x, int y);
    /* slot 15 */ void (*mouseUp)(KvrPluginObject* self, int x, int y);
    /* slot 16 */ void (*mouseDown)(KvrPluginObject* self, int x, int y);
    /* slot 17 */ void (*reserved17)(KvrPluginObject* self);
    /* slot 18 */ void (*reserved18)(KvrPluginObject* self);
    /* slot 19 */ int (*captureMouse)(KvrPluginObject* self);
    /* slot 20 */ void (*reserved20)(KvrPluginObject* self);
    /* slot 21 */ void (*destroy)(KvrPluginObject* self, int freeMemory);
    /* slot 22 */ const char* (*getFile)(KvrPluginObject* self);
    /* slot 23 */ void (*setFile)(KvrPluginObject* self, const char* text);
    /* slot 24 */ void (*rMouseUp)(KvrPluginObject* self, int x, int y);
    /* slot 25 */ void (*rMouseDown)(KvrPluginObject* self, int x, int y);
    /* slot 26 */ const char* (*partnerName)(KvrPluginObject* self);
    /* slot 27 */ void (*setPartnerRect)(KvrPluginObject* self, const KvrPluginRect* rect);
} KvrPluginObjectTable;

struct KvrPluginObject {
    const KvrPluginObjectTable* table;
};

#ifdef __cplusplus
}
#endif

#endif /* KVRPLAYER_PLUGIN_H */
