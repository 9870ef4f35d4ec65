// The blosc compression filter as HDF5 filter 32001, with the cd_values layout PyTables uses:
// [filter version 2, blosc format version, type size, chunk size in bytes, level, shuffle,
// compressor code]. Files compressed here are read by PyTables' own filter and the reverse.
#include <blosc.h>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "h5/bloscchunks.h"
#include "h5/hdf5.h"

namespace tvn::h5 {

namespace {

// parsePipeline in direct.cpp compares with this number as a literal, so the two have to change
// together.
constexpr H5Z_filter_t kBloscFilter = 32001;
constexpr unsigned kFilterVersion = 2;

// HDF5 calls this while a dataset is being created. It fills the first four values from the
// element type and the chunk shape and leaves level, shuffle and codec as the property list gave
// them.
herr_t bloscSetLocal(hid_t dcpl, hid_t type, hid_t /*space*/)
{
    unsigned flags = 0;
    size_t n = 8;
    unsigned values[8] = {0, 0, 0, 0, 9, 1, 0, 0};
    if (H5Pget_filter_by_id2(dcpl, kBloscFilter, &flags, &n, values, 0, nullptr, nullptr) < 0)
        return -1;
    // The library overwrites only the slots the caller set, so a shorter list keeps the defaults
    // above: level 9, byte shuffle, codec 0. Raising n makes sure those defaults are stored too.
    if (n < 7)
        n = 7;
    values[0] = kFilterVersion;
    values[1] = BLOSC_VERSION_FORMAT;
    size_t typesize = H5Tget_size(type);
    if (typesize == 0)
        return -1;
    if (typesize > BLOSC_MAX_TYPESIZE)
        typesize = 1;
    values[2] = unsigned(typesize);
    hsize_t chunk[32];
    const int rank = H5Pget_chunk(dcpl, 32, chunk);
    if (rank <= 0)
        return -1;
    hsize_t bytes = typesize;
    for (int i = 0; i < rank; ++i)
        bytes *= chunk[i];
    values[3] = unsigned(bytes);
    return H5Pmodify_filter(dcpl, kBloscFilter, flags, n, values);
}

// Follows HDF5's filter contract: the result is the number of valid bytes, and 0 means failure.
// *buf is freed and replaced only once the new buffer is complete, so after a failure the library
// still owns the buffer it passed in.
size_t bloscFilter(unsigned flags, size_t cdCount, const unsigned cd[], size_t nbytes, size_t *bufSize, void **buf)
{
    if (!(flags & H5Z_FLAG_REVERSE)) {
        const size_t typesize = cdCount > 2 && cd[2] ? cd[2] : 1;
        const int level = cdCount > 4 ? int(cd[4]) : 5;
        const int shuffle = cdCount > 5 ? int(cd[5]) : 1;
        const char *compressor = "blosclz";
        if (cdCount > 6) {
            const char *name = nullptr;
            if (blosc_compcode_to_compname(int(cd[6]), &name) < 0 || !name)
                return 0;
            compressor = name;
        }
        // Data that does not compress is stored as it is behind blosc's header, so this much room
        // is enough for every input.
        const size_t outSize = nbytes + BLOSC_MAX_OVERHEAD;
        void *out = std::malloc(outSize);
        if (!out)
            return 0;
        // The _ctx call keeps no global blosc state. The 0 lets blosc choose the block size and
        // the 1 keeps it to one thread.
        const int status = blosc_compress_ctx(level, shuffle, typesize, nbytes, *buf, out, outSize, compressor, 0, 1);
        if (status <= 0) {
            std::free(out);
            return 0;
        }
        std::free(*buf);
        *buf = out;
        *bufSize = outSize;
        return size_t(status);
    }
    // Decompression: the header's sizes come from the file, so check them before allocating.
    size_t outSize = 0;
    if (nbytes < BLOSC_MIN_HEADER_LENGTH || blosc_cbuffer_validate(*buf, nbytes, &outSize) < 0)
        return 0;
    // A header announcing more than the recorded cd[3] is refused before anything is allocated.
    // Where that value is absent or zero the cap is 2 GiB.
    const size_t limit = cdCount > 3 && cd[3] ? size_t(cd[3]) : (size_t(1) << 31);
    if (outSize > limit)
        return 0;
    void *out = std::malloc(outSize ? outSize : 1);
    if (!out)
        return 0;
    const int status = blosc_decompress_ctx(*buf, out, outSize, 1);
    if (status < 0 || size_t(status) != outSize) {
        std::free(out);
        return 0;
    }
    std::free(*buf);
    *buf = out;
    *bufSize = outSize;
    return outSize;
}

}  // namespace

std::size_t bloscCompressChunk(const void *src, std::size_t bytes, std::size_t typeSize, int level, int shuffle,
                               const char *codec, void *dst)
{
    // the filter's type size rule (bloscSetLocal)
    if (typeSize == 0 || typeSize > BLOSC_MAX_TYPESIZE)
        typeSize = 1;
    const int status =
        blosc_compress_ctx(level, shuffle, typeSize, bytes, src, dst, bytes + BLOSC_MAX_OVERHEAD, codec, 0, 1);
    // A negative status is an error and 0 means the output did not fit; callers see both as 0.
    return status > 0 ? std::size_t(status) : 0;
}

int bloscCodecNumber(const char *codec)
{
    return blosc_compname_to_compcode(codec);
}

std::size_t bloscOverhead()
{
    return BLOSC_MAX_OVERHEAD;
}

bool bloscDecompressChunk(const void *src, std::size_t srcBytes, void *dst, std::size_t dstBytes)
{
    size_t announced = 0;
    // The length test comes first because the validation reads the header. Requiring the exact
    // size keeps the decoder within dst.
    if (srcBytes < BLOSC_MIN_HEADER_LENGTH || blosc_cbuffer_validate(src, srcBytes, &announced) < 0 ||
        announced != dstBytes)
        return false;
    const int status = blosc_decompress_ctx(src, dst, dstBytes, 1);
    return status >= 0 && size_t(status) == dstBytes;
}

bool bloscDecompressPrefix(const void *src, std::size_t srcBytes, std::size_t chunkBytes, void *dst,
                           std::size_t dstBytes)
{
    size_t announced = 0;
    if (srcBytes < BLOSC_MIN_HEADER_LENGTH || blosc_cbuffer_validate(src, srcBytes, &announced) < 0 ||
        announced != chunkBytes || dstBytes > chunkBytes)
        return false;
    size_t typeSize = 0;
    int flags = 0;
    blosc_cbuffer_metainfo(src, &typeSize, &flags);
    // blosc_getitem counts in items of the header's type size, as an int. With 8-byte items a
    // prefix of 80 bytes asks for items 0 to 9, and one of 12 bytes is refused.
    if (typeSize == 0 || dstBytes % typeSize != 0 || dstBytes / typeSize > size_t(INT_MAX))
        return false;
    if (dstBytes == 0)
        return true;
    const int status = blosc_getitem(src, 0, int(dstBytes / typeSize), dst);
    return status >= 0 && size_t(status) == dstBytes;
}

void ensureFiltersRegistered()
{
    // HDF5 keeps error printing per thread; our callers get the messages as exceptions instead.
    H5Eset_auto2(H5E_DEFAULT, nullptr, nullptr);
    // Registration holds for the whole process and is done once, while the error setting above has
    // to be repeated in each thread that calls.
    static std::once_flag once;
    std::call_once(once, [] {
        static const H5Z_class2_t cls = {H5Z_CLASS_T_VERS, kBloscFilter,  1,          1, "blosc",
                                         nullptr,          bloscSetLocal, bloscFilter};
        H5Zregister(&cls);
    });
}

}  // namespace tvn::h5
