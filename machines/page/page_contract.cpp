#include "machines/page/page_contract.h"

#include <emscripten/emscripten.h>

#include <cstring>

void PagePlace(PixelSize picture, const PicturePlacement& place) {
    EM_ASM({ Module.kxPlace($0, $1, $2, $3, $4, $5); }, picture.width, picture.height, place.scaleX,
           place.scaleY, place.target.width, place.target.height);
}

// The rectangles go over as four 32-bit numbers each.
static_assert(sizeof(PixelRect) == 4 * sizeof(int32_t));

// The browser takes pixels only from memory of its own: the page gets a copy.
void PageShow(std::span<const uint8_t> rgba, std::span<const PixelRect> parts, double drawMs) {
    EM_ASM(
        {
            Module.kxShow(HEAPU8.slice($0, $0 + $1), HEAP32.slice($2 >> 2, ($2 >> 2) + $3 * 4), $4);
        },
        rgba.data(), rgba.size(), parts.data(), parts.size(), drawMs);
}

void PageToggleFullscreen() {
    EM_ASM({ Module.kxToggleFullscreen(); });
}

void PageKeepFiles(KeepFilesAnswer* answer, int refusedError) {
    MAIN_THREAD_ASYNC_EM_ASM({ Module.kxKeepFiles($0, $1); }, answer, refusedError);
}

void PageEnded(int status) {
    MAIN_THREAD_ASYNC_EM_ASM({ Module.kxEnded($0); }, status);
}

void PageRelaySend(std::span<const uint8_t> bytes) {
    EM_ASM({ Module.kxRelaySend(HEAPU8.slice($0, $0 + $1)); }, bytes.data(), bytes.size());
}

void PageRoomOpened(std::string_view code) {
    EM_ASM({ Module.kxRoomOpened(UTF8ToString($0, $1)); }, code.data(), code.size());
}

void PageSeated(int player) {
    EM_ASM({ Module.kxSeated($0); }, player);
}

void PageLagShown(std::string_view text) {
    EM_ASM({ Module.kxLagShown(UTF8ToString($0, $1)); }, text.data(), text.size());
}

void PageNetworkNotice(const std::string& text) {
    // The text is copied before the call returns: the page's thread may run it later.
    char* copy = strdup(text.c_str());
    MAIN_THREAD_ASYNC_EM_ASM(
        {
            Module.kxNetworkNotice(UTF8ToString($0));
            _free($0);
        },
        copy);
}
