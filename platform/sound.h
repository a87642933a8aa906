#pragma once
// Sound: tones made as 16-bit PCM and wave files, played one at a time
// through the audio output (or through a sink a test installs instead).
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace krv {

// Interleaved signed 16-bit samples.
struct TPcmSound {
    int rate = 44100;
    int channels = 1;
    std::vector<int16_t> samples;
};

constexpr int ToneRate = 44100;
// Wave files past this size are not read: a sound is short.
constexpr int64_t MaxWaveFileBytes = 256 << 20;

// Where a sound's samples come from while it plays.
class TSoundSource {
public:
    virtual ~TSoundSource() = default;
    virtual int Rate() const = 0;
    virtual int Channels() const = 0;
    // Up to n samples into out; 0 once the sound has ended (a looped one never does).
    virtual size_t Read(int16_t* out, size_t n) = 0;
};

// A sine tone made as it plays; nullptr when there is nothing to hear (no
// duration, or a frequency outside 1 .. ToneRate / 2).
std::unique_ptr<TSoundSource> ToneSource(int frequency, int ms);
std::unique_ptr<TSoundSource> PcmSource(TPcmSound pcm, bool loop);

// A PCM wave file (8, 16, 24 or 32-bit integers, 32-bit floats) as 16-bit
// samples. Only regular files are opened, without waiting on them; false for
// anything unreadable, too large or in another coding.
bool ReadWaveFile(const std::string& path, TPcmSound& out);

// Plays what it is given: the audio output, or a stand-in of the tests.
class TSoundSink {
public:
    virtual ~TSoundSink() = default;
    // Takes over the source; a sound still playing is stopped first.
    virtual void Play(std::unique_ptr<TSoundSource> source) = 0;
    virtual void Stop() = 0;
    virtual bool Playing() const = 0;
};
TSoundSink& SoundSink();
// nullptr puts the audio output back.
void SetSoundSink(TSoundSink* sink);

// The program's one sound at a time: a new one replaces the last; nullptr
// only stops it.
void PlaySound(std::unique_ptr<TSoundSource> source);
void StopSound();
bool SoundPlaying();
// Answers window messages until the sound ends; when stillWanted turns
// false first, the sound is stopped.
void WaitForSound(const std::function<bool()>& stillWanted);

} // namespace krv
