// Decodes arbitrary bytes as a Windows icon file and checks that whatever comes out is
// a well-formed picture within the size limit.
#include "PictureFuzz.h"
#include "imaging/PictureDecoders.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return qvfuzz::FuzzDecoder(data, size, qv::DecodeIcon, qvfuzz::TAlphaRule::Always);
}
