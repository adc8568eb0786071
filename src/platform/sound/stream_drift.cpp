#include "platform/sound/stream_drift.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/sound/square_wave.hpp"

namespace trazolin {
namespace {

constexpr std::int64_t timeToSamples(Nanoseconds time) { return SquareWave::timeToSamples(time); }
constexpr Nanoseconds samplesToTime(std::int64_t samples) { return SquareWave::samplesToTime(samples); }

// Each measurement counts for this share of the average.
constexpr Nanoseconds averagingWeight = 8;

struct Run {
    std::size_t first = 0;
    std::size_t length = 0;
};

// The first run of samples in `chunk` that lie more than `untouched` samples deep in a silence,
// the stream before it ending in `silentBefore` silent samples.
Run deepSilence(const std::vector<std::int16_t>& chunk, std::int64_t silentBefore, std::int64_t untouched) {
    std::int64_t silent = silentBefore;
    Run deep;
    for (std::size_t i = 0; i < chunk.size(); ++i) {
        silent = chunk[i] == 0 ? silent + 1 : 0;
        if (silent > untouched) {
            if (deep.length == 0) deep.first = i;
            ++deep.length;
        } else if (deep.length > 0) {
            break;
        }
    }
    return deep;
}

// The whole number of samples nearest to some number of cycles of `cycle` samples, at least one
// cycle and about `wanted` samples at most: the one whose seam is the least off the wave.
std::int64_t wholeCycles(double cycle, std::int64_t wanted) {
    const auto most = std::max<std::int64_t>(1, static_cast<std::int64_t>(static_cast<double>(wanted) / cycle));
    std::int64_t best = 1;
    double bestMiss = 1.0;
    for (std::int64_t count = 1; count <= most; ++count) {
        const double length = cycle * static_cast<double>(count);
        const double miss = std::abs(length - std::round(length));
        if (miss < bestMiss - 1e-9) {
            bestMiss = miss;
            best = count;
        }
    }
    return std::llround(cycle * static_cast<double>(best));
}

} // namespace

void StreamDrift::measured(Nanoseconds lag) {
    excess_ = measuredOnce_ ? excess_ + (lag - excess_) / averagingWeight : lag;
    measuredOnce_ = true;
}

void StreamDrift::correct(std::vector<std::int16_t>& chunk, double cycle) {
    dropPending(chunk);
    if (std::abs(excess_) > quietTolerance && !chunk.empty()) {
        const Run silence = deepSilence(chunk, silentSoFar_, untouchedSilence);
        if (silence.length > 0) {
            if (excess_ > 0) {
                shortenSilence(chunk, silence.first, silence.length);
            } else {
                lengthenSilence(chunk, silence.first);
            }
        } else if (std::abs(excess_) > forcedTolerance) {
            correctTone(chunk, cycle);
        }
    }
    remember(chunk);
}

void StreamDrift::correctTone(std::vector<std::int16_t>& chunk, double cycle) {
    if (cycle < 2.0 || pendingDrop_ > 0) return;
    // Back to half the tolerance, so that a long tone is touched seldom.
    const std::int64_t wanted = timeToSamples(std::abs(excess_) - forcedTolerance / 2);
    const std::int64_t length = wholeCycles(cycle, wanted);
    if (excess_ > 0) {
        pendingDrop_ = length;
        dropPending(chunk);
    } else if (static_cast<std::size_t>(length) <= history_.size() + chunk.size()) {
        repeatCycles(chunk, length);
    }
}

void StreamDrift::dropPending(std::vector<std::int16_t>& chunk) {
    // The wave repeats itself each cycle: the sample after the cut is the one that would have
    // followed the last sample given out.
    const auto dropped = std::min<std::int64_t>(pendingDrop_, static_cast<std::int64_t>(chunk.size()));
    chunk.erase(chunk.begin(), chunk.begin() + dropped);
    pendingDrop_ -= dropped;
    applied(-dropped);
}

void StreamDrift::shortenSilence(std::vector<std::int16_t>& chunk, std::size_t first, std::size_t length) {
    const auto dropped = std::min<std::int64_t>(timeToSamples(excess_), static_cast<std::int64_t>(length));
    const auto from = chunk.begin() + static_cast<std::ptrdiff_t>(first);
    chunk.erase(from, from + dropped);
    applied(-dropped);
}

void StreamDrift::lengthenSilence(std::vector<std::int16_t>& chunk, std::size_t at) {
    const std::int64_t added = timeToSamples(-excess_);
    chunk.insert(chunk.begin() + static_cast<std::ptrdiff_t>(at), static_cast<std::size_t>(added), 0);
    applied(added);
}

void StreamDrift::repeatCycles(std::vector<std::int16_t>& chunk, std::int64_t length) {
    // The last `length` samples again after themselves: the wave goes on as it would have.
    const auto fromChunk = std::min<std::int64_t>(length, static_cast<std::int64_t>(chunk.size()));
    const std::int64_t fromHistory = length - fromChunk;
    std::vector<std::int16_t> repeated;
    repeated.reserve(static_cast<std::size_t>(length));
    repeated.insert(repeated.end(), history_.end() - fromHistory, history_.end());
    repeated.insert(repeated.end(), chunk.end() - fromChunk, chunk.end());
    chunk.insert(chunk.end(), repeated.begin(), repeated.end());
    applied(length);
}

void StreamDrift::remember(const std::vector<std::int16_t>& chunk) {
    const auto lastSound = std::find_if(chunk.rbegin(), chunk.rend(), [](std::int16_t v) { return v != 0; });
    const auto trailingSilence = static_cast<std::int64_t>(lastSound - chunk.rbegin());
    silentSoFar_ = lastSound == chunk.rend() ? silentSoFar_ + trailingSilence : trailingSilence;
    if (chunk.size() >= longestCycle) {
        history_.assign(chunk.end() - static_cast<std::ptrdiff_t>(longestCycle), chunk.end());
        return;
    }
    const std::size_t kept = std::min(history_.size(), longestCycle - chunk.size());
    history_.erase(history_.begin(), history_.end() - static_cast<std::ptrdiff_t>(kept));
    history_.insert(history_.end(), chunk.begin(), chunk.end());
}

void StreamDrift::applied(std::int64_t samplesAdded) { excess_ += samplesToTime(samplesAdded); }

} // namespace trazolin
