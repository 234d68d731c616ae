// Chunks of floats compressed the way HDF5's shuffle and deflate filters
// store them, on worker threads, handed back in the order they came.
//
// A chunk is shuffled (byte k of every value together, k = 0..3, as HDF5's
// shuffle filter does for 4-byte values) and deflated into a zlib stream
// (HDF5's deflate filter) by libdeflate at the given level; at level 0 it is
// stored as it is (no filters). Decompressed, a chunk gives back its values'
// bytes exactly, whichever library compressed it.
//
// The chunks are gathered a block at a time. A full block goes to the
// workers while the next one fills; the chunks of a block are handed to the
// sink when the block after it is full (or at flush), in the order they were
// added. The buffers are made once and reused, block after block.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

struct libdeflate_compressor;

namespace buoyspec {

// One chunk, compressed: its index as given to `add`, and its bytes.
struct CompressedChunk {
  std::size_t index = 0;
  std::span<const unsigned char> bytes;
};

// Shuffles and deflates `values` into `out` (at least deflate_bound bytes),
// with `shuffled` (values.size() * 4 bytes) for the shuffled bytes; returns
// the compressed size. Level 0: `out` holds the values' bytes as they are.
class ChunkDeflater {
 public:
  explicit ChunkDeflater(int level);
  ~ChunkDeflater();
  ChunkDeflater(const ChunkDeflater&) = delete;
  ChunkDeflater& operator=(const ChunkDeflater&) = delete;

  std::size_t bound(std::size_t value_count) const;
  std::size_t compress(std::span<const float> values, unsigned char* shuffled, unsigned char* out,
                       std::size_t out_size);

 private:
  int level_;
  libdeflate_compressor* compressor_ = nullptr;
};

class ShuffledChunks {
 public:
  using Sink = std::function<void(std::span<const CompressedChunk>)>;

  // Chunks of `chunk_values` floats each, at `level` (0: stored), on
  // `workers` threads besides the caller's (0: compressed on the caller's
  // thread when a block is full).
  ShuffledChunks(std::size_t chunk_values, int level, unsigned workers);
  ~ShuffledChunks();
  ShuffledChunks(const ShuffledChunks&) = delete;
  ShuffledChunks& operator=(const ShuffledChunks&) = delete;

  // Copies a chunk's values in; may first hand a block's chunks to `sink`.
  void add(std::size_t index, const float* values, const Sink& sink);
  // Hands every chunk still held to `sink`.
  void flush(const Sink& sink);

 private:
  struct Block {
    std::vector<float> values;                // chunk after chunk
    std::vector<std::size_t> indices;         // the chunks' indices, count = size()
    std::vector<std::vector<unsigned char>> out;
    std::vector<std::size_t> sizes;
  };
  void compress_one(Block& block, std::size_t slot, ChunkDeflater& deflater,
                    std::vector<unsigned char>& shuffled);
  void dispatch(Block& block);
  void complete_in_flight(const Sink& sink);
  void work();

  std::size_t chunk_values_;
  std::size_t block_chunks_;
  ChunkDeflater own_deflater_;
  std::vector<unsigned char> own_shuffled_;
  Block blocks_[2];
  int filling_ = 0;
  Block* in_flight_ = nullptr;
  std::vector<CompressedChunk> handed_;  // a block's chunks, for the sink

  std::mutex mutex_;
  std::condition_variable work_ready_, work_done_;
  Block* job_ = nullptr;
  std::size_t next_slot_ = 0, done_slots_ = 0;
  bool stopping_ = false;
  int level_;
  std::vector<std::thread> workers_;
};

}  // namespace buoyspec
