#pragma once
// Blosc compression of whole chunks outside HDF5's filter pipeline, in the layout of the filter
// 32001 (blosc_filter.cpp): chunks compressed in parallel and stored with H5Dwrite_chunk read back
// exactly as chunks that went through the filter.
#include <cstddef>

namespace tvn::h5 {

// Compresses `bytes` bytes of `src` as the filter would for elements of `typeSize` bytes at
// `level` with `shuffle` (1 byte, 2 bit) by `codec` into `dst`, which holds at least bytes +
// bloscOverhead(). The compressed size, or 0 when blosc refused.
std::size_t bloscCompressChunk(const void *src, std::size_t bytes, std::size_t typeSize, int level, int shuffle,
                               const char *codec, void *dst);
// The filter's number for a codec name; -1 for one this blosc does not have.
int bloscCodecNumber(const char *codec);
std::size_t bloscOverhead();
// Decompresses one stored chunk of `srcBytes` bytes into `dst`, which holds `dstBytes`: true only
// when the header is sound, announces exactly `dstBytes` and the whole chunk came out.
bool bloscDecompressChunk(const void *src, std::size_t srcBytes, void *dst, std::size_t dstBytes);
// The first `dstBytes` bytes of a chunk announcing `chunkBytes`, from only the blocks that hold
// them (a small array's chunk is mostly padding): true only when the header is sound and they
// all came out.
bool bloscDecompressPrefix(const void *src, std::size_t srcBytes, std::size_t chunkBytes, void *dst,
                           std::size_t dstBytes);

}  // namespace tvn::h5
