#include "qc/PeakAnalysis.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <utility>
#include <vector>

namespace PeakAnalysis {

namespace {

constexpr int Last = PlotMath::Channels;
// A peak must stand this many standard deviations of its own counts above the continuum.
constexpr double MinSignificance = 5.0;
constexpr double MinHeight = 10.0;

const QString NotFound = QStringLiteral("Pík nebyl nalezen.");
const QString TooWeak = QStringLiteral("Pík je příliš slabý.");

double At(std::span<const int32_t> s, int c) {
    return double(PlotMath::Channel(s, c));
}

// Mean over c-2..c+2 of f, channels outside first..last left out.
template <typename F> double Smoothed(F f, int c, int first, int last) {
    double sum = 0;
    int n = 0;
    for (int i = std::max(first, c - 2); i <= std::min(last, c + 2); ++i) {
        sum += f(i);
        ++n;
    }
    return n > 0 ? sum / n : 0.0;
}

// Least-squares parabola through (x - centre, y); its top, when it has one within `reach`.
std::optional<double> ParabolaTop(const std::vector<std::pair<int, double>>& points, int centre,
                                  int reach) {
    std::array<double, 5> sx{};
    std::array<double, 3> sy{};
    for (const auto& [x, y] : points) {
        const double d = x - centre;
        double p = 1;
        for (int k = 0; k < 5; ++k) {
            sx[size_t(k)] += p;
            if (k < 3)
                sy[size_t(k)] += p * y;
            p *= d;
        }
    }
    // Normal equations for y = a + b d + c d^2, solved by Cramer's rule.
    const double m[3][3] = {{sx[0], sx[1], sx[2]}, {sx[1], sx[2], sx[3]}, {sx[2], sx[3], sx[4]}};
    auto det = [](const double q[3][3]) {
        return q[0][0] * (q[1][1] * q[2][2] - q[1][2] * q[2][1]) -
               q[0][1] * (q[1][0] * q[2][2] - q[1][2] * q[2][0]) +
               q[0][2] * (q[1][0] * q[2][1] - q[1][1] * q[2][0]);
    };
    const double d = det(m);
    if (std::fabs(d) < 1e-12)
        return std::nullopt;
    double solved[3];
    for (int col = 0; col < 3; ++col) {
        double q[3][3];
        for (int r = 0; r < 3; ++r)
            for (int k = 0; k < 3; ++k)
                q[r][k] = k == col ? sy[size_t(r)] : m[r][k];
        solved[col] = det(q) / d;
    }
    const double a = solved[0];
    const double b = solved[1];
    const double c = solved[2];
    if (!(c < 0))
        return std::nullopt;
    const double vertex = -b / (2 * c);
    if (std::fabs(vertex) > reach)
        return std::nullopt;
    return a - b * b / (4 * c);
}

// Where a flank passes half the height, starting from the channels a and a + 1 that straddle it
// (the first below half the height seen from the top, and its inner neighbour): a straight line
// fitted to `reach` channels either side, centred again on where it crosses, so that the noise of
// one channel moves the crossing little. Where no fitted line crosses within its channels, the
// line through the two channels.
template <typename F>
double HalfCrossing(F net, int a, double half, int reach, int first, int last) {
    double centre = a + 0.5;
    for (int pass = 0; pass < 3; ++pass) {
        const int from = std::max(first, int(std::floor(centre)) - reach + 1);
        const int to = std::min(last, int(std::floor(centre)) + reach);
        double n = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
        for (int c = from; c <= to; ++c) {
            const double x = c - centre;
            const double y = net(c);
            n += 1;
            sx += x;
            sy += y;
            sxx += x * x;
            sxy += x * y;
        }
        const double denominator = n * sxx - sx * sx;
        if (n < 3 || !(denominator > 0))
            break;
        const double slope = (n * sxy - sx * sy) / denominator;
        const double offset = (sy - slope * sx) / n;
        if (slope == 0)
            break;
        const double crossing = centre + (half - offset) / slope;
        if (!(crossing >= from && crossing <= to))
            break;
        if (std::fabs(crossing - centre) < 0.5)
            return crossing;
        centre = crossing;
    }
    return a + (half - net(a)) / (net(a + 1) - net(a));
}

} // namespace

PlotMath::ChannelRange SearchRange(PlotMath::ChannelRange window) {
    const int half = std::max(0, (window.last - window.first) / 2);
    return PlotMath::ClipToSpectrum(window.first - half, window.last + half);
}

Peak Find(std::span<const int32_t> s, PlotMath::ChannelRange search) {
    Peak peak;
    peak.problem = NotFound;
    search = PlotMath::ClipToSpectrum(search.first, search.last);
    if (search.first > search.last)
        return peak;

    auto raw = [&](int c) { return At(s, c); };
    // 1. The top of the smoothed spectrum and a rough width at half of it.
    int top = search.first;
    double topValue = -1;
    for (int c = search.first; c <= search.last; ++c) {
        const double v = Smoothed(raw, c, 1, Last);
        if (v > topValue) {
            topValue = v;
            top = c;
        }
    }
    // A top on the edge of the search is a slope rising beyond it, not a peak within it.
    if (!(topValue > 0) || top == search.first || top == search.last)
        return peak;
    // Half way between the top and the lowest level on each side of it within the search, so
    // that a continuum under the peak does not hide its flanks.
    double lowLeft = topValue;
    double lowRight = topValue;
    for (int c = search.first; c <= search.last; ++c)
        (c < top ? lowLeft : lowRight) =
            std::min(c < top ? lowLeft : lowRight, Smoothed(raw, c, 1, Last));
    const double halfLeft = (topValue + lowLeft) / 2;
    const double halfRight = (topValue + lowRight) / 2;
    int left = top;
    while (left > 1 && Smoothed(raw, left, 1, Last) > halfLeft)
        --left;
    int right = top;
    while (right < Last && Smoothed(raw, right, 1, Last) > halfRight)
        ++right;
    if (Smoothed(raw, left, 1, Last) > halfLeft || Smoothed(raw, right, 1, Last) > halfRight)
        return peak;
    const int roughWidth = std::max(2, right - left);

    // 2. The region and its straight continuum.
    const int reach = int(std::ceil(1.5 * roughWidth));
    // A peak cut by the end of the spectrum has no measurable width.
    if (top - reach < 1 || top + reach > Last)
        return peak;
    peak.first = top - reach;
    peak.last = top + reach;
    auto endMean = [&](int c) {
        double sum = 0;
        int n = 0;
        for (int i = std::max(1, c - 1); i <= std::min(Last, c + 1); ++i) {
            sum += raw(i);
            ++n;
        }
        return sum / n;
    };
    peak.continuumFirst = endMean(peak.first);
    peak.continuumLast = endMean(peak.last);
    auto continuum = [&](int c) {
        return peak.continuumFirst + (peak.continuumLast - peak.continuumFirst) *
                                         double(c - peak.first) / double(peak.last - peak.first);
    };
    auto net = [&](int c) { return raw(c) - continuum(c); };

    // 3. The height: a parabola through the top sixth of the width on each side.
    int netTop = top;
    double netTopValue = -1e300;
    for (int c = peak.first; c <= peak.last; ++c) {
        const double v = Smoothed(net, c, peak.first, peak.last);
        if (v > netTopValue) {
            netTopValue = v;
            netTop = c;
        }
    }
    const int fitReach = std::max(2, int(std::lround(roughWidth / 6.0)));
    std::vector<std::pair<int, double>> points;
    for (int c = std::max(peak.first, netTop - fitReach);
         c <= std::min(peak.last, netTop + fitReach); ++c)
        points.emplace_back(c, net(c));
    peak.height = ParabolaTop(points, netTop, fitReach).value_or(netTopValue);
    const double continuumAtTop = std::max(0.0, continuum(netTop));
    if (!(peak.height >= MinHeight) ||
        peak.height < MinSignificance * std::sqrt(peak.height + continuumAtTop)) {
        peak.problem = TooWeak;
        return peak;
    }

    // 4. The width at half the height, interpolated between the channels either side of it.
    const double half = peak.height / 2;
    int start = netTop;
    for (int c = std::max(peak.first, netTop - fitReach);
         c <= std::min(peak.last, netTop + fitReach); ++c)
        if (net(c) > net(start))
            start = c;
    if (net(start) < half)
        return peak;
    int l = start;
    while (l > peak.first && net(l) >= half)
        --l;
    int r = start;
    while (r < peak.last && net(r) >= half)
        ++r;
    if (net(l) >= half || net(r) >= half)
        return peak;
    const int flankReach = std::max(1, int(std::lround(roughWidth / 12.0)));
    const double xLeft = HalfCrossing(net, l, half, flankReach, peak.first, peak.last);
    const double xRight = HalfCrossing(net, r - 1, half, flankReach, peak.first, peak.last);
    peak.fwhm = xRight - xLeft;

    // 5. The centroid and the area of the counts above the continuum.
    double sum = 0;
    double weighted = 0;
    for (int c = peak.first; c <= peak.last; ++c) {
        sum += net(c);
        weighted += c * net(c);
    }
    if (!(sum > 0) || !(peak.fwhm > 0))
        return peak;
    peak.netArea = sum;
    peak.centroid = weighted / sum;
    peak.found = true;
    peak.problem.clear();
    return peak;
}

} // namespace PeakAnalysis
