/*
 * Serves a compressed image's decoded bytes as a read-only stream while a background thread
 * decodes ahead. Four blocks move between two queues under one mutex: the thread takes a free
 * block, fills it from the decoder with the lock released, and appends it to ready_. Read copies
 * out of the front ready block and gives it back to free_ once it is used up. SetPosition stops
 * the thread and seeks the decoder, and the next Read starts the thread again.
 */
#include "engine/endpoints/decoded_image_stream.h"

#include <algorithm>
#include <cstring>

#include "engine/endpoints/compressed/decode_error.h"
#include "engine/errors.h"
#include "engine/format.h"

namespace varnel {

namespace {

// Blocks of decoded image bytes: the one the reader takes from and the ones decoded meanwhile.
constexpr std::size_t kBlockBytes = 2 << 20;
// Four 2 MiB blocks, so at most 8 MiB of decoded image is held at once.
constexpr std::size_t kBlocks = 4;

// Runs the decoder's `work`: the reason it failed, in the words a read failure is told in, or
// nothing when it did not.
template <typename Work>
std::string FailureOf(Work work) {
    // An empty string means success; exceptions of other types pass through.
    try {
        work();
    } catch (const EDecodeError& error) {
        return Format("Decoding stopped at compressed byte %lld. %s",
                      static_cast<long long>(error.CompressedByte()), error.Reason().c_str());
    } catch (const Exception& error) {
        return error.Message();  // the file cannot be read
    } catch (const std::bad_alloc&) {
        return "There is not enough memory to decode it.";
    }
    return {};
}

}  // namespace

// The file source as decoding reads it, telling the bytes that follow those told so far.
class DecodedImageStream::InOrderSource final : public CompressedSource {
  public:
    InOrderSource(FileCompressedSource& file, FileBytes tell)
        : file_(file), tell_(std::move(tell)) {}

    const std::string& Name() const override { return file_.Name(); }
    void Seek(std::int64_t position) override { file_.Seek(position); }
    std::int64_t Length() override { return file_.Length(); }
    std::size_t Read(void* buffer, std::size_t count) override {
        const std::int64_t position = file_.Position();
        const std::size_t got = file_.Read(buffer, count);
        const std::int64_t end = position + static_cast<std::int64_t>(got);
        // Only a read that covers told_ tells, and only from told_ on, so each file byte is told
        // once and in order. With told_ at 100, a 100-byte read at 50 tells bytes 100 to 149; a
        // read that starts past told_ tells nothing.
        if (position <= told_ && told_ < end) {
            tell_(told_, static_cast<const std::uint8_t*>(buffer) + (told_ - position),
                  static_cast<std::size_t>(end - told_));
            told_ = end;
        }
        return got;
    }

    void ReadRest() {
        std::vector<std::uint8_t> buffer(kBlockBytes);
        // Reads from the first untold byte to the file's end so that the callback sees the rest.
        file_.Seek(told_);
        while (Read(buffer.data(), buffer.size()) > 0) {
        }
    }

  private:
    FileCompressedSource& file_;
    FileBytes tell_;
    std::int64_t told_ = 0;
};

DecodedImageStream::DecodedImageStream(TFileStream file, bool unbuffered, FileBytes fileBytes)
    : file_(std::move(file)),
      fileSource_(std::make_unique<FileCompressedSource>(file_, unbuffered)) {
    CompressedSource* source = fileSource_.get();
    // With a callback, the decoder reads through the telling source, so every compressed byte it
    // takes passes the callback.
    if (fileBytes) {
        tellingSource_ = std::make_unique<InOrderSource>(*fileSource_, std::move(fileBytes));
        source = tellingSource_.get();
    }
    decoder_ = OpenImageDecoder(*source);
    compressedPosition_.store(decoder_->CompressedPosition());
    for (std::size_t i = 0; i < kBlocks; ++i) {
        free_.push_back(std::make_unique<Block>());
        free_.back()->bytes.resize(kBlockBytes);
    }
}

// The thread calls this object's members, so it is joined before any member is destroyed.
DecodedImageStream::~DecodedImageStream() {
    StopAhead();
}

void DecodedImageStream::StartAhead() {
    if (thread_.joinable()) {
        return;
    }
    quit_ = false;
    ended_ = false;
    thread_ = std::thread([this] { DecodeAhead(); });
}

void DecodedImageStream::StopAhead() {
    if (!thread_.joinable()) {
        return;
    }
    {
        std::lock_guard lock(mutex_);
        quit_ = true;
    }
    changed_.notify_all();
    thread_.join();
    // Decoded blocks, the reader's partly used front one among them, go back to free_, so a
    // restart after a seek has all four blocks and no stale bytes.
    while (!ready_.empty()) {
        free_.push_back(std::move(ready_.front()));
        ready_.pop_front();
    }
}

void DecodedImageStream::DecodeAhead() {
    std::unique_lock lock(mutex_);
    for (;;) {
        // The thread waits while no block is free, and stops for good once it has decoded the
        // image's last block.
        changed_.wait(lock, [this] { return quit_ || (!free_.empty() && !ended_); });
        if (quit_) {
            return;
        }
        std::unique_ptr<Block> block = std::move(free_.back());
        free_.pop_back();
        // Decoding runs unlocked so the reader can take ready blocks meanwhile; the block is this
        // thread's alone until it is queued.
        lock.unlock();
        Decode(*block);
        lock.lock();
        ended_ = block->last;
        ready_.push_back(std::move(block));
        changed_.notify_all();
    }
}

void DecodedImageStream::Decode(Block& block) {
    block.used = 0;
    const std::int64_t before = decoder_->Position();
    block.failure = FailureOf([&] {
        block.size = decoder_->Read(block.bytes.data(), block.bytes.size());
        block.last = block.size < block.bytes.size();
    });
    if (!block.failure.empty()) {
        // The bytes decoded whole before the failure still count.
        block.size = static_cast<std::size_t>(decoder_->Position() - before);
        block.last = true;
    }
    compressedPosition_.store(decoder_->CompressedPosition());
}

std::int32_t DecodedImageStream::Fail(const std::string& failure) {
    // ERROR_INVALID_DATA tells LastErrorText to give the decoder's text instead of a system
    // message.
    lastError_ = win::ERROR_INVALID_DATA;
    failure_ = failure;
    return 0;
}

std::int32_t DecodedImageStream::Read(void* buffer, std::int32_t count) {
    if (!seekFailure_.empty()) {
        // A failed seek makes every read fail until a SetPosition succeeds.
        return Fail(seekFailure_);
    }
    StartAhead();
    auto* out = static_cast<std::uint8_t*>(buffer);
    std::int32_t done = 0;
    lastError_ = win::ERROR_SUCCESS;
    while (done < count) {
        Block* block = nullptr;
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [this] { return !ready_.empty(); });
            block = ready_.front().get();
        }
        // The front block is the reader's until it hands it back.
        const auto n = static_cast<std::int32_t>(std::min<std::size_t>(
            block->size - block->used, static_cast<std::size_t>(count - done)));
        std::memcpy(out + done, block->bytes.data() + block->used, static_cast<std::size_t>(n));
        block->used += static_cast<std::size_t>(n);
        done += n;
        position_ += n;
        if (block->used < block->size) {
            // A block with bytes left means count is reached; it stays at the front for the next
            // read.
            break;
        }
        if (block->last) {
            // Kept at the front: every later read ends, or fails, the same way.
            if (!block->failure.empty()) {
                // done may already be above 0, so the bytes before the failure are returned; the
                // next read returns 0 with the same failure.
                Fail(block->failure);
            }
            break;
        }
        {
            std::lock_guard lock(mutex_);
            free_.push_back(std::move(ready_.front()));
            ready_.pop_front();
        }
        changed_.notify_all();
    }
    return done;
}

std::int32_t DecodedImageStream::Write(const void* /*buffer*/, std::int32_t /*count*/) {
    lastError_ = win::ERROR_ACCESS_DENIED;
    return 0;
}

void DecodedImageStream::SetPosition(std::int64_t position) {
    // A seek to where reading stands keeps the decoded blocks; after a failed seek, any seek is
    // tried again.
    if (position == position_ && seekFailure_.empty()) {
        return;
    }
    StopAhead();
    seekFailure_ = FailureOf([&] { decoder_->Seek(position); });
    // The position is taken even when the seek fails; the failure is kept for Read.
    position_ = position;
    compressedPosition_.store(decoder_->CompressedPosition());
}

std::string DecodedImageStream::LastErrorText() const {
    return lastError_ == win::ERROR_INVALID_DATA ? failure_ : SystemErrorText(lastError_);
}

void DecodedImageStream::ReadRestOfFile() {
    // Decoding stops first, so the file source is not read from two threads at once.
    StopAhead();
    if (tellingSource_) {
        tellingSource_->ReadRest();
    }
}

}  // namespace varnel
