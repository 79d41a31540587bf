/*
 * An example plug-in for kvrplayer: a counter.
 *
 * It draws a panel with a number; a click adds one, a right click subtracts one. Scripts set the
 * number with "PluginSet" (a number) and read it with "PluginGet" into a numeric variable; a
 * string exchange sets and reads the panel's caption. "PluginRun" with "Reset" sets it to 0.
 * The object's first parameter text gives the panel colour as six hex digits (RRGGBB).
 *
 * Build: cc -shared -fPIC -I include -o counter.so examples/plugin/counter.c
 */
#include <kvrplayer/plugin.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static int count;
static uint32_t panel = 0x3060A0;
static char caption[64] = "count";
static char path[256];

KVR_PLUGIN_EXPORT int GetType(void) { return 1; }
KVR_PLUGIN_EXPORT const char* GetInfo(void) { return "Counter: click to count"; }
KVR_PLUGIN_EXPORT const char* Copyright(void) { return "Public domain example"; }
KVR_PLUGIN_EXPORT const char* GetShortInfo(void) { return "Counter"; }
KVR_PLUGIN_EXPORT int CaptureMouse(void) { return 1; }

KVR_PLUGIN_EXPORT void SetPath(const char* folder) {
    snprintf(path, sizeof path, "%s", folder != NULL ? folder : "");
}

KVR_PLUGIN_EXPORT void SetIntString(const char* text) {
    if (text != NULL && strlen(text) == 6) panel = (uint32_t)strtoul(text, NULL, 16);
}

KVR_PLUGIN_EXPORT void SetString(const char* text) {
    if (text != NULL && text[0] != '\0') snprintf(caption, sizeof caption, "%s", text);
}

KVR_PLUGIN_EXPORT void SetData(int value) { count = value; }
KVR_PLUGIN_EXPORT int GetData(void) { return count; }
KVR_PLUGIN_EXPORT void SetFile(const char* text) {
    snprintf(caption, sizeof caption, "%s", text != NULL ? text : "");
}
KVR_PLUGIN_EXPORT const char* GetFile(void) { return caption; }
KVR_PLUGIN_EXPORT void Reset(void) { count = 0; }

KVR_PLUGIN_EXPORT void MouseUp(int x, int y) {
    (void)x;
    (void)y;
    ++count;
}
KVR_PLUGIN_EXPORT void RMouseUp(int x, int y) {
    (void)x;
    (void)y;
    --count;
}

/* Fills a rectangle of page coordinates, clipped to the canvas. */
static void fill(KvrPluginCanvas* c, int x0, int y0, int x1, int y1, uint32_t colour) {
    if (x0 < c->left) x0 = c->left;
    if (y0 < c->top) y0 = c->top;
    if (x1 > c->left + c->width) x1 = c->left + c->width;
    if (y1 > c->top + c->height) y1 = c->top + c->height;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) c->pixels[(y - c->top) * c->stride + (x - c->left)] = colour;
}

/* Digits as 3 x 5 cells, one row of bits each (most significant bit on the left). */
static const unsigned char kDigits[10][5] = {
    {7, 5, 5, 5, 7}, {2, 6, 2, 2, 7}, {7, 1, 7, 4, 7}, {7, 1, 7, 1, 7}, {5, 5, 7, 1, 1},
    {7, 4, 7, 1, 7}, {7, 4, 7, 5, 7}, {7, 1, 1, 1, 1}, {7, 5, 7, 5, 7}, {7, 5, 7, 1, 7},
};

static void digit(KvrPluginCanvas* c, int x, int y, int cell, int d, uint32_t colour) {
    for (int row = 0; row < 5; ++row)
        for (int col = 0; col < 3; ++col)
            if (kDigits[d][row] & (4 >> col))
                fill(c, x + col * cell, y + row * cell, x + (col + 1) * cell, y + (row + 1) * cell,
                     colour);
}

KVR_PLUGIN_EXPORT void Draw(KvrPluginCanvas* c, int x, int y, int width, int height) {
    if (c == NULL || c->pixels == NULL) return;
    fill(c, x, y, x + width, y + height, 0x000000);
    fill(c, x + 2, y + 2, x + width - 2, y + height - 2, panel);
    char text[16];
    snprintf(text, sizeof text, "%d", count < 0 ? -count : count);
    const int n = (int)strlen(text) + (count < 0 ? 1 : 0);
    int cell = height / 9;
    if (cell * 4 * n > width - 8) cell = (width - 8) / (4 * n);
    if (cell < 1) return;
    int left = x + (width - (4 * n - 1) * cell) / 2;
    const int top = y + (height - 5 * cell) / 2;
    if (count < 0) {
        fill(c, left, top + 2 * cell, left + 3 * cell, top + 3 * cell, 0xFFFFFF);
        left += 4 * cell;
    }
    for (const char* p = text; *p != '\0'; ++p, left += 4 * cell)
        digit(c, left, top, cell, *p - '0', 0xFFFFFF);
}
