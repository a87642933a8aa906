/*
 * Supplies 16-bit samples from a computed sine or a sample array and plays them through Qt's audio
 * sink. Playback is pulled: the QAudioSink asks a read-only QIODevice for bytes, and that device
 * asks the source for samples until it returns 0. The free functions at the end go through one
 * current sink, either the installed one or a default created on first use. Wave loading is
 * separate: it fills a TPcmSound, which PcmSource can then turn into a source.
 */
#include "platform/sound.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QCoreApplication>
#include <QIODevice>
#include <QMediaDevices>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "platform/regular_file.h"

namespace krv {

namespace {

class TToneSource : public TSoundSource {
public:
    // step_ is the phase advance per sample in radians: at 441 Hz one cycle takes 44100 / 441 =
    // 100 samples.
    TToneSource(int frequency, int64_t samples) : step_(2 * std::numbers::pi * frequency / ToneRate), left_(samples) {}
    int Rate() const override { return ToneRate; }
    int Channels() const override { return 1; }
    size_t Read(int16_t* out, size_t n) override {
        // The last read may be short; once left_ is 0, each further read returns 0, which is how
        // the end is told.
        const size_t k = size_t(std::min<int64_t>(left_, int64_t(n)));
        for (size_t i = 0; i < k; ++i) out[i] = int16_t(std::lround(Amplitude * std::sin(step_ * double(pos_++))));
        left_ -= int64_t(k);
        return k;
    }

private:
    static constexpr double Amplitude = 16000;
    double step_;
    int64_t left_;
    // Kept across reads so that the sine continues at the same phase from one buffer to the next.
    int64_t pos_ = 0;
};

class TPcmSource : public TSoundSource {
public:
    TPcmSource(TPcmSound pcm, bool loop) : pcm_(std::move(pcm)), loop_(loop) {}
    int Rate() const override { return pcm_.rate; }
    int Channels() const override { return pcm_.channels; }
    // Fills the buffer in pieces, wrapping at the end when looped: 3 samples looped into a request
    // for 8 are copied as 3, 3 and 2, leaving pos_ at 2. An empty sound has to be kept out of the
    // loop, since with looping on it would copy nothing forever.
    size_t Read(int16_t* out, size_t n) override {
        size_t done = 0;
        while (done < n && !pcm_.samples.empty()) {
            if (pos_ == pcm_.samples.size()) {
                if (!loop_) break;
                pos_ = 0;
            }
            const size_t k = std::min(n - done, pcm_.samples.size() - pos_);
            std::memcpy(out + done, pcm_.samples.data() + pos_, k * sizeof(int16_t));
            pos_ += k;
            done += k;
        }
        return done;
    }

private:
    TPcmSound pcm_;
    bool loop_;
    size_t pos_ = 0;
};

// ---------------------------------------------------------------- wave files

uint32_t Le(const uint8_t* p, int bytes) {
    uint32_t v = 0;
    // Little-endian, so it starts from the last byte: 10 27 gives 0x2710. At most 4 bytes fit the
    // result.
    for (int i = bytes - 1; i >= 0; --i) v = v << 8 | p[i];
    return v;
}

constexpr uint16_t WaveFormatPcm = 1;
constexpr uint16_t WaveFormatFloat = 3;
constexpr uint16_t WaveFormatExtensible = 0xFFFE;

// The whole of a regular file; never waits on a FIFO or a device.
bool ReadRegularFile(const std::string& path, std::vector<uint8_t>& bytes) {
    QFile file;
    // The size is tested before reading, so an oversized file is never loaded into memory.
    if (!OpenRegularFile(path, file) || file.size() > MaxWaveFileBytes)
        return false;
    const QByteArray all = file.readAll();
    bytes.assign(all.begin(), all.end());
    return true;
}

// One sample of the given coding as a 16-bit one.
int16_t Sample16(const uint8_t* p, uint16_t format, int bytes) {
    if (format == WaveFormatFloat) {
        float f;
        std::memcpy(&f, p, sizeof f);
        // NaN and infinities become silence, as lround has no usable result for them.
        if (!std::isfinite(f)) return 0;
        // Full scale is lopsided: -1.0 gives -32768, but 1.0 would give 32768 and is clamped to
        // 32767.
        return int16_t(std::lround(std::clamp(f * 32768.0f, -32768.0f, 32767.0f)));
    }
    switch (bytes) {
    // 8-bit wave samples are unsigned with silence at 128: 0 becomes -32768, 128 becomes 0 and 255
    // becomes 32512.
    case 1: return int16_t((int(p[0]) - 128) << 8);
    case 2: return int16_t(Le(p, 2));
    default: return int16_t(Le(p + bytes - 2, 2)); // the two high bytes of 24 and 32 bits
    }
}

} // namespace

std::unique_ptr<TSoundSource> ToneSource(int frequency, int ms) {
    if (ms <= 0 || frequency < 1 || frequency > ToneRate / 2) return nullptr;
    // Widened before multiplying, because a long duration times the rate overflows an int. The
    // division rounds down: 1 ms gives 44 samples.
    return std::make_unique<TToneSource>(frequency, int64_t(ms) * ToneRate / 1000);
}

std::unique_ptr<TSoundSource> PcmSource(TPcmSound pcm, bool loop) {
    return std::make_unique<TPcmSource>(std::move(pcm), loop);
}

// Walks the RIFF chunks up to the first data chunk, so the format chunk must come before it. out
// is written only after every check has passed; a failed read leaves it as it was.
bool ReadWaveFile(const std::string& path, TPcmSound& out) {
    std::vector<uint8_t> b;
    if (!ReadRegularFile(path, b) || b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) != 0 ||
        std::memcmp(b.data() + 8, "WAVE", 4) != 0)
        return false;
    uint16_t format = 0, channels = 0, bits = 0;
    uint32_t rate = 0;
    const uint8_t* data = nullptr;
    size_t dataSize = 0;
    for (size_t at = 12; at + 8 <= b.size();) {
        const uint8_t* chunk = b.data() + at;
        const size_t size = Le(chunk + 4, 4);
        // The loop condition guarantees 8 header bytes, so this subtraction cannot wrap, and later
        // reads stay within the bytes present.
        const size_t avail = std::min(size, b.size() - at - 8);
        if (std::memcmp(chunk, "fmt ", 4) == 0 && avail >= 16) {
            format = uint16_t(Le(chunk + 8, 2));
            channels = uint16_t(Le(chunk + 10, 2));
            rate = Le(chunk + 12, 4);
            bits = uint16_t(Le(chunk + 22, 2));
            // The extensible format keeps its real coding in the first two bytes of the sub-format
            // field, 24 bytes into the chunk's body, hence the 26 bytes needed.
            if (format == WaveFormatExtensible && avail >= 26) format = uint16_t(Le(chunk + 32, 2));
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            // A data size past the end (a file cut short or written as a stream) keeps what is there.
            data = chunk + 8;
            dataSize = avail;
            break;
        }
        // Chunks are padded to an even length: a size of 5 moves on by 14 bytes.
        at += 8 + size + (size & 1);
    }
    const bool coding = (format == WaveFormatPcm && (bits == 8 || bits == 16 || bits == 24 || bits == 32)) ||
                        (format == WaveFormatFloat && bits == 32);
    if (!data || !coding || channels < 1 || channels > 8 || rate < 1000 || rate > 384000) return false;
    const int bytes = bits / 8;
    // Drops an incomplete last frame: 1001 bytes of 16-bit stereo hold 250 frames, so 500 samples.
    // The checks above keep the divisor from being zero.
    const size_t count = dataSize / size_t(bytes * channels) * channels;
    out.rate = int(rate);
    out.channels = channels;
    out.samples.resize(count);
    for (size_t i = 0; i < count; ++i) out.samples[i] = Sample16(data + i * size_t(bytes), format, bytes);
    return true;
}

// ---------------------------------------------------------------- the audio output

namespace {

// Hands the audio output the samples of a source as they are wanted.
class TPullDevice : public QIODevice {
public:
    explicit TPullDevice(std::unique_ptr<TSoundSource> source) : source_(std::move(source)) { open(ReadOnly); }
    bool isSequential() const override { return true; }
    bool atEnd() const override { return ended_; }

protected:
    qint64 readData(char* data, qint64 maxlen) override {
        // maxlen is in bytes and only whole samples are handed over: a request for 7 bytes yields
        // at most 3 samples, 6 bytes.
        buffer_.resize(size_t(maxlen) / sizeof(int16_t));
        const size_t n = ended_ ? 0 : source_->Read(buffer_.data(), buffer_.size());
        if (n == 0) ended_ = true;
        std::memcpy(data, buffer_.data(), n * sizeof(int16_t));
        return qint64(n * sizeof(int16_t));
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    std::unique_ptr<TSoundSource> source_;
    std::vector<int16_t> buffer_;
    bool ended_ = false;
};

class TAudioOutput : public TSoundSink {
public:
    void Play(std::unique_ptr<TSoundSource> source) override {
        Stop();
        if (!source) return;
        const QAudioDevice device = QMediaDevices::defaultAudioOutput();
        // Without an audio device a sound is silent, never an error.
        if (device.isNull()) return;
        QAudioFormat format;
        format.setSampleRate(source->Rate());
        format.setChannelCount(source->Channels());
        format.setSampleFormat(QAudioFormat::Int16);
        device_ = std::make_unique<TPullDevice>(std::move(source));
        sink_ = std::make_unique<QAudioSink>(device, format);
        // Cleared before start(), so that a state change or error reported while starting is not
        // overwritten.
        ended_ = false;
        QObject::connect(sink_.get(), &QAudioSink::stateChanged, sink_.get(), [this](QAudio::State s) {
            if (s == QAudio::IdleState || s == QAudio::StoppedState) ended_ = true;
        });
        sink_->start(device_.get());
        if (sink_->error() != QAudio::NoError) ended_ = true;
    }
    void Stop() override {
        // The sink reads through a bare pointer to device_, so it is stopped and destroyed first.
        // The member order gives the same sequence on destruction.
        if (sink_) sink_->stop();
        sink_.reset();
        device_.reset();
        ended_ = true;
    }
    // Also over once the source is spent and the output has played all it was given.
    bool Playing() const override {
        return sink_ && !ended_ && !(device_->atEnd() && sink_->bytesFree() >= sink_->bufferSize());
    }

private:
    std::unique_ptr<TPullDevice> device_;
    std::unique_ptr<QAudioSink> sink_;
    bool ended_ = true;
};

TSoundSink* Sink_ = nullptr;

TSoundSink& AudioOutput() {
    static TAudioOutput output;
    return output;
}

} // namespace

TSoundSink& SoundSink() { return Sink_ ? *Sink_ : AudioOutput(); }
// The pointer is not owned: the sink must outlive its use here. A sound playing on the previous
// sink is not stopped by the switch.
void SetSoundSink(TSoundSink* sink) { Sink_ = sink; }

void PlaySound(std::unique_ptr<TSoundSource> source) {
    if (source)
        SoundSink().Play(std::move(source));
    else
        SoundSink().Stop();
}

void StopSound() { SoundSink().Stop(); }

bool SoundPlaying() { return SoundSink().Playing(); }

// stillWanted is asked before each wait, and a looped sound usually depends on it to end. Either
// way out goes through StopSound.
void WaitForSound(const std::function<bool()>& stillWanted) {
    // The output's end comes with its messages; the tick only makes sure the
    // wait looks again when none arrive.
    QTimer tick;
    tick.start(20);
    while (SoundPlaying()) {
        if (!stillWanted()) break;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    StopSound();
}

} // namespace krv
