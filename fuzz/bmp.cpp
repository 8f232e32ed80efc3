// Decodes arbitrary bytes as a BMP file, and as the bits of a device bitmap
// whose size and depth come from the first bytes, and checks that whatever
// comes out is a well-formed picture within the size limit, without an alpha
// channel.
#include "PictureFuzz.h"
#include "imaging/BmpDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    qvfuzz::FuzzDecoder(data, size, qv::DecodeBmp, qvfuzz::TAlphaRule::Never);
    if (size >= 6) {
        const int32_t width = data[0] | data[1] << 8, height = data[2] | data[3] << 8;
        const int depths[] = {1, 4, 8, 24, 32, 2, 16, 0};
        const std::string_view bits(reinterpret_cast<const char*>(data) + 6, size - 6);
        qvfuzz::CheckPicture(
            qv::DecodeDeviceBitmap(bits, width, height, depths[data[4] & 7], data[5]),
            qvfuzz::TAlphaRule::Never);
    }
    return 0;
}
