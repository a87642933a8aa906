#pragma once
// A sound sink that plays into a wave file at once, for machines without an
// audio device; and the pieces to write wave files and measure what was played.
#include <QFile>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/sound.h"

namespace krv {

inline void PutLe(std::string& s, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) s += char((v >> (8 * i)) & 0xFF);
}

// A RIFF file of a "fmt " chunk (format tag, channels, rate, bits) and a data
// chunk holding data; extra chunks go between them.
inline std::string WaveBytes(uint16_t tag, int channels, int rate, int bits, const std::string& data,
                             const std::string& extraChunks = {}) {
    std::string fmt;
    PutLe(fmt, tag, 2);
    PutLe(fmt, uint32_t(channels), 2);
    PutLe(fmt, uint32_t(rate), 4);
    PutLe(fmt, uint32_t(rate * channels * bits / 8), 4);
    PutLe(fmt, uint32_t(channels * bits / 8), 2);
    PutLe(fmt, uint32_t(bits), 2);
    std::string body = "WAVEfmt ";
    PutLe(body, uint32_t(fmt.size()), 4);
    body += fmt + extraChunks + "data";
    PutLe(body, uint32_t(data.size()), 4);
    body += data;
    std::string file = "RIFF";
    PutLe(file, uint32_t(body.size()), 4);
    return file + body;
}

inline std::string Wave16(const TPcmSound& pcm) {
    std::string data;
    for (int16_t s : pcm.samples) PutLe(data, uint16_t(s), 2);
    return WaveBytes(1, pcm.channels, pcm.rate, 16, data);
}

inline void WriteBytes(const std::string& path, const std::string& bytes) {
    QFile f(QString::fromStdString(path));
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(bytes.data(), qint64(bytes.size()));
}

// Cycles per second of a mono sound, from its rising zero crossings.
inline double Frequency(const TPcmSound& pcm) {
    int rising = 0;
    for (size_t i = 1; i < pcm.samples.size(); ++i)
        if (pcm.samples[i - 1] < 0 && pcm.samples[i] >= 0) ++rising;
    return pcm.samples.empty() ? 0 : rising * double(pcm.rate) / double(pcm.samples.size());
}

// Every sound is written to the file whole, up to maxSamples: one that is
// longer (a looped one) still plays afterwards, until it is stopped.
class TWaveFileSink : public TSoundSink {
public:
    explicit TWaveFileSink(std::string path, size_t maxSamples = 4 * 44100)
        : path_(std::move(path)), max_(maxSamples) {}
    void Play(std::unique_ptr<TSoundSource> source) override {
        Stop();
        ++plays;
        TPcmSound pcm;
        pcm.rate = source->Rate();
        pcm.channels = source->Channels();
        pcm.samples.resize(max_);
        size_t got = 0;
        while (got < max_) {
            const size_t n = source->Read(pcm.samples.data() + got, max_ - got);
            if (n == 0) break;
            got += n;
        }
        pcm.samples.resize(got);
        playing_ = got == max_;
        WriteBytes(path_, Wave16(pcm));
    }
    void Stop() override {
        if (playing_) ++stops;
        playing_ = false;
    }
    bool Playing() const override { return playing_; }

    // What the last sound wrote.
    TPcmSound Played() const {
        TPcmSound pcm;
        if (!ReadWaveFile(path_, pcm)) pcm.rate = 0;
        return pcm;
    }

    int plays = 0;
    int stops = 0; // sounds stopped while still playing

private:
    std::string path_;
    size_t max_;
    bool playing_ = false;
};

} // namespace krv
