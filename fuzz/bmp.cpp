// Decodes arbitrary bytes as a BMP file and checks that whatever comes out is
// a well-formed picture within the size limit, without an alpha channel.
#include "PictureFuzz.h"
#include "imaging/BmpDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return qvfuzz::FuzzDecoder(data, size, qv::DecodeBmp, qvfuzz::TAlphaRule::Never);
}
