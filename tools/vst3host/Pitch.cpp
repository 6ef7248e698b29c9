#include "Pitch.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace vst3host {

namespace {

// Sum over window of (x[i] - x[i + lag])^2.
double difference(const float* x, size_t window, size_t lag)
{
    double sum = 0;
    for (size_t i = 0; i < window; ++i) {
        double d = static_cast<double>(x[i]) - x[i + lag];
        sum += d * d;
    }
    return sum;
}

// The offset of a parabola's minimum through three neighbouring values, in -0.5 .. 0.5.
double parabolicOffset(double left, double centre, double right)
{
    double curvature = left - 2 * centre + right;
    if (curvature <= 0)
        return 0;
    return std::clamp(0.5 * (left - right) / curvature, -0.5, 0.5);
}

// The minimum of the difference function near lag, searched within +-radius, interpolated.
double refineLag(const float* x, size_t count, size_t window, double lag, size_t radius)
{
    size_t centre = static_cast<size_t>(std::lround(lag));
    size_t low = centre > radius + 1 ? centre - radius : 1;
    size_t high = std::min(centre + radius, count - window - 2);
    size_t best = low;
    double bestValue = difference(x, window, low);
    for (size_t l = low + 1; l <= high; ++l) {
        double value = difference(x, window, l);
        if (value < bestValue) {
            bestValue = value;
            best = l;
        }
    }
    if (best <= 1 || best + 1 + window >= count)
        return static_cast<double>(best);
    return best + parabolicOffset(difference(x, window, best - 1), bestValue, difference(x, window, best + 1));
}

// The period from the upward zero crossings, when there is exactly one per period of about
// `period` samples: a least-squares line through their interpolated times. Exact for sines and
// for the ramps of sawtooth waves, where interpolating the difference function is not. 0 when the
// crossings do not follow the period.
double crossingPeriod(const float* x, size_t count, double period)
{
    std::vector<double> times;
    for (size_t i = 1; i < count; ++i)
        if (x[i - 1] < 0.0f && x[i] >= 0.0f)
            times.push_back(static_cast<double>(i - 1) + x[i - 1] / (static_cast<double>(x[i - 1]) - x[i]));
    if (times.size() < 3)
        return 0;
    for (size_t k = 1; k < times.size(); ++k)
        if (std::fabs(times[k] - times[k - 1] - period) > 0.05 * period)
            return 0;
    double n = static_cast<double>(times.size());
    double meanK = (n - 1) / 2;
    double meanT = 0;
    for (double t : times)
        meanT += t / n;
    double covariance = 0;
    double variance = 0;
    for (size_t k = 0; k < times.size(); ++k) {
        covariance += (static_cast<double>(k) - meanK) * (times[k] - meanT);
        variance += (static_cast<double>(k) - meanK) * (static_cast<double>(k) - meanK);
    }
    return covariance / variance;
}

} // namespace

double measurePitch(const float* samples, size_t count, double sampleRate, double minHz, double maxHz)
{
    if (!samples || sampleRate <= 0 || minHz <= 0 || maxHz <= minHz)
        return 0;
    size_t minLag = std::max<size_t>(2, static_cast<size_t>(sampleRate / maxHz));
    size_t maxLag = std::min(static_cast<size_t>(sampleRate / minHz) + 1, count / 3);
    if (maxLag <= minLag + 2)
        return 0;
    size_t window = std::min<size_t>(count - maxLag - 2, 4096);

    // Cumulative-mean-normalised difference; the first clear dip is the period.
    std::vector<double> normalised(maxLag + 1, 1.0);
    double running = 0;
    for (size_t lag = 1; lag <= maxLag; ++lag) {
        double d = difference(samples, window, lag);
        running += d;
        normalised[lag] = running > 0 ? d * static_cast<double>(lag) / running : 1.0;
    }
    size_t period = 0;
    for (size_t lag = minLag; lag < maxLag; ++lag) {
        if (normalised[lag] < 0.15) {
            while (lag + 1 < maxLag && normalised[lag + 1] < normalised[lag])
                ++lag;
            period = lag;
            break;
        }
    }
    if (period == 0)
        return 0; // nothing periodic enough

    // Refine on the minimum near k periods: the error of one period shrinks by k.
    double lag = refineLag(samples, count, window, static_cast<double>(period), 1);
    size_t shortWindow = std::min(window, static_cast<size_t>(4 * lag) + 1);
    for (size_t periods = 8;; periods *= 8) {
        size_t reachable = static_cast<size_t>((count - shortWindow - 4) / lag);
        size_t k = std::min(periods, reachable);
        if (k < 2)
            break;
        lag = refineLag(samples, count, shortWindow, lag * static_cast<double>(k), 3) / static_cast<double>(k);
        if (k < periods)
            break;
    }
    double crossings = crossingPeriod(samples, count, lag);
    return sampleRate / (crossings > 0 ? crossings : lag);
}

} // namespace vst3host
