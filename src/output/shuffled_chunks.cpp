#include "output/shuffled_chunks.hpp"

#include <libdeflate.h>

#include <algorithm>
#include <cstring>
#include <new>

namespace buoyspec {
namespace {

// Enough chunks a block for every worker to take several: an hour's chunk
// takes a worker a fraction of a millisecond, and each block costs a
// wake-up of the workers.
constexpr std::size_t kChunksPerWorker = 8;
constexpr std::size_t kLeastBlockChunks = 16;

}  // namespace

ChunkDeflater::ChunkDeflater(int level) : level_(level) {
  if (level_ > 0) {
    compressor_ = libdeflate_alloc_compressor(level_);
    if (compressor_ == nullptr) throw std::bad_alloc();
  }
}

ChunkDeflater::~ChunkDeflater() { libdeflate_free_compressor(compressor_); }

std::size_t ChunkDeflater::bound(std::size_t value_count) const {
  const std::size_t bytes = value_count * sizeof(float);
  return compressor_ ? libdeflate_zlib_compress_bound(compressor_, bytes) : bytes;
}

std::size_t ChunkDeflater::compress(std::span<const float> values, unsigned char* shuffled,
                                    unsigned char* out, std::size_t out_size) {
  const std::size_t n = values.size();
  const auto* bytes = reinterpret_cast<const unsigned char*>(values.data());
  if (compressor_ == nullptr) {
    std::memcpy(out, bytes, n * sizeof(float));
    return n * sizeof(float);
  }
  // HDF5's shuffle of 4-byte values: the first bytes of all values, then
  // the second bytes, ...
  for (std::size_t k = 0; k < sizeof(float); ++k)
    for (std::size_t i = 0; i < n; ++i) shuffled[k * n + i] = bytes[i * sizeof(float) + k];
  // The bound leaves room for any input: a result of 0 cannot happen.
  return libdeflate_zlib_compress(compressor_, shuffled, n * sizeof(float), out, out_size);
}

ShuffledChunks::ShuffledChunks(std::size_t chunk_values, int level, unsigned workers)
    : chunk_values_(chunk_values),
      block_chunks_(std::max(kLeastBlockChunks, kChunksPerWorker * workers)),
      own_deflater_(level),
      own_shuffled_(chunk_values * sizeof(float)),
      level_(level) {
  const std::size_t bound = own_deflater_.bound(chunk_values_);
  for (Block& b : blocks_) {
    b.values.resize(block_chunks_ * chunk_values_);
    b.indices.reserve(block_chunks_);
    b.out.assign(block_chunks_, std::vector<unsigned char>(bound));
    b.sizes.assign(block_chunks_, 0);
  }
  handed_.reserve(block_chunks_);
  for (unsigned w = 0; w < workers; ++w) workers_.emplace_back([this] { work(); });
}

ShuffledChunks::~ShuffledChunks() {
  {
    std::unique_lock<std::mutex> lock(mutex_);
    // A block still in the workers' hands (a run given up) is finished
    // first: its buffers are about to go.
    work_done_.wait(lock, [&] { return job_ == nullptr || done_slots_ == job_->indices.size(); });
    stopping_ = true;
  }
  work_ready_.notify_all();
  for (std::thread& t : workers_) t.join();
}

void ShuffledChunks::compress_one(Block& block, std::size_t slot, ChunkDeflater& deflater,
                                  std::vector<unsigned char>& shuffled) {
  const std::span<const float> values(block.values.data() + slot * chunk_values_, chunk_values_);
  block.sizes[slot] =
      deflater.compress(values, shuffled.data(), block.out[slot].data(), block.out[slot].size());
}

void ShuffledChunks::work() {
  ChunkDeflater deflater(level_);
  std::vector<unsigned char> shuffled(chunk_values_ * sizeof(float));
  std::unique_lock<std::mutex> lock(mutex_);
  while (true) {
    work_ready_.wait(lock, [&] {
      return stopping_ || (job_ != nullptr && next_slot_ < job_->indices.size());
    });
    if (stopping_) return;
    Block& block = *job_;
    const std::size_t slot = next_slot_++;
    lock.unlock();
    compress_one(block, slot, deflater, shuffled);
    lock.lock();
    if (++done_slots_ == block.indices.size()) work_done_.notify_all();
  }
}

void ShuffledChunks::dispatch(Block& block) {
  in_flight_ = &block;
  if (workers_.empty()) {
    for (std::size_t s = 0; s < block.indices.size(); ++s)
      compress_one(block, s, own_deflater_, own_shuffled_);
    return;
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    job_ = &block;
    next_slot_ = 0;
    done_slots_ = 0;
  }
  work_ready_.notify_all();
}

void ShuffledChunks::complete_in_flight(const Sink& sink) {
  if (in_flight_ == nullptr) return;
  Block& block = *in_flight_;
  if (!workers_.empty()) {
    std::unique_lock<std::mutex> lock(mutex_);
    // The chunks no worker has taken yet are compressed here rather than
    // waited for: a worker slow to wake holds nothing up.
    while (next_slot_ < block.indices.size()) {
      const std::size_t slot = next_slot_++;
      lock.unlock();
      compress_one(block, slot, own_deflater_, own_shuffled_);
      lock.lock();
      ++done_slots_;
    }
    work_done_.wait(lock, [&] { return done_slots_ == block.indices.size(); });
    job_ = nullptr;
  }
  in_flight_ = nullptr;
  handed_.clear();
  for (std::size_t s = 0; s < block.indices.size(); ++s)
    handed_.push_back({block.indices[s], std::span(block.out[s].data(), block.sizes[s])});
  block.indices.clear();
  sink(handed_);
}

void ShuffledChunks::add(std::size_t index, const float* values, const Sink& sink) {
  Block& block = blocks_[filling_];
  std::copy_n(values, chunk_values_, block.values.data() + block.indices.size() * chunk_values_);
  block.indices.push_back(index);
  if (block.indices.size() < block_chunks_) return;
  complete_in_flight(sink);
  dispatch(block);
  filling_ ^= 1;
}

void ShuffledChunks::flush(const Sink& sink) {
  complete_in_flight(sink);
  Block& block = blocks_[filling_];
  if (block.indices.empty()) return;
  dispatch(block);
  complete_in_flight(sink);
}

}  // namespace buoyspec
