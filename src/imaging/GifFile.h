// giflib over bytes held in memory, shared by the still decoder and the
// animation player. giflib is opened at the first GIF.
#pragma once

#include "system/SharedLibrary.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <gif_lib.h>
#include <string_view>

namespace qv {

#define QV_GIF_FUNCTIONS(X)                                                                        \
    X(DGifOpen)                                                                                    \
    X(DGifCloseFile)                                                                               \
    X(DGifGetRecordType)                                                                           \
    X(DGifGetImageDesc)                                                                            \
    X(DGifGetExtension)                                                                            \
    X(DGifGetExtensionNext)                                                                        \
    X(DGifGetCode)                                                                                 \
    X(DGifGetCodeNext)                                                                             \
    X(DGifGetLine)

QV_LIBRARY_TABLE(TGifFunctions, "libgif.so.7", QV_GIF_FUNCTIONS)

class TGifFile {
public:
    explicit TGifFile(std::string_view bytes)
        : Lib(LibraryFunctions<TGifFunctions>().Get()), Source{bytes} {
        int error = 0;
        if (Lib)
            Gif = Lib->DGifOpen(&Source, Read, &error);
    }
    ~TGifFile() {
        int error = 0;
        if (Gif)
            Lib->DGifCloseFile(Gif, &error);
    }
    TGifFile(const TGifFile&) = delete;
    TGifFile& operator=(const TGifFile&) = delete;

    // Null when giflib is not installed.
    const TGifFunctions* Lib;
    GifFileType* Gif = nullptr;

private:
    struct TSource {
        std::string_view Bytes;
        size_t Pos = 0;
    };
    static int Read(GifFileType* gif, GifByteType* out, int size) {
        auto* src = static_cast<TSource*>(gif->UserData);
        if (size <= 0)
            return 0;
        const size_t count = std::min(static_cast<size_t>(size), src->Bytes.size() - src->Pos);
        std::memcpy(out, src->Bytes.data() + src->Pos, count);
        src->Pos += count;
        return static_cast<int>(count);
    }
    TSource Source;
};

// 0xRRGGBB of a colour table entry; black outside the table.
inline uint32_t GifColor(const ColorMapObject* map, int index) {
    if (!map || index < 0 || index >= map->ColorCount)
        return 0;
    const GifColorType& c = map->Colors[index];
    return uint32_t{c.Red} << 16 | uint32_t{c.Green} << 8 | c.Blue;
}

// What a graphic control block says of the image after it.
struct TGifControl {
    int Transparent = -1; // the colour index not drawn; -1 for none
    int Disposal = 0;     // 0-1 leave, 2 clear, 3 restore what lay below
    int DelayMs = 0;
};

// Reads the control block when `code` and the extension's first data block
// are one; false otherwise, leaving `control` as it was.
inline bool ReadGifControl(int code, const GifByteType* block, TGifControl& control) {
    if (code != GRAPHICS_EXT_FUNC_CODE || !block || block[0] < 4)
        return false;
    control.Disposal = (block[1] >> 2) & 7;
    control.DelayMs = (block[2] | block[3] << 8) * 10;
    control.Transparent = (block[1] & 1) ? block[4] : -1;
    return true;
}

// Rows of an interlaced image come in four passes.
constexpr int kGifPassStart[] = {0, 4, 2, 1};
constexpr int kGifPassStep[] = {8, 8, 4, 2};

} // namespace qv
