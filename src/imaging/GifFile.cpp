/*
 * Loads giflib on first use; its function table is built once and then shared.
 */
#include "imaging/GifFile.h"

namespace qv {

const TLibraryFunctions<TGifFunctions>& Giflib() {
    static const TLibraryFunctions<TGifFunctions> functions("libgif.so.7",
                                                            QV_LIBRARY_RESOLVER(QV_GIF_FUNCTIONS));
    return functions;
}

} // namespace qv
