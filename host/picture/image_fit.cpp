#include "host/picture/image_fit.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>

namespace host::picture {

namespace {

// One channel-wise weighted sum of packed RGB pixels.
struct Sum {
  std::array<double, 3> rgb{};
  void Add(uint32_t pixel, double weight) {
    rgb[0] += weight * ((pixel >> 16) & 0xFF);
    rgb[1] += weight * ((pixel >> 8) & 0xFF);
    rgb[2] += weight * (pixel & 0xFF);
  }
  uint32_t Mean(double total) const {
    uint32_t out = 0xFF000000u;
    for (size_t c = 0; c < 3; ++c) {
      const double v = std::clamp(std::round(rgb[c] / total), 0.0, 255.0);
      out |= static_cast<uint32_t>(v) << (16 - 8 * c);
    }
    return out;
  }
};

// Resamples along one axis: `count` source pixels a line, `lines` lines, `step` between two pixels
// of a line and `stride` between lines; the result is `outCount` pixels a line, lines in the same
// order, laid out with the same roles of step and stride.
std::vector<uint32_t> Resample(const std::vector<uint32_t>& in, int count, int lines, int step,
                               int stride, int outCount, int outStep, int outStride) {
  std::vector<uint32_t> out(static_cast<size_t>(outCount) * static_cast<size_t>(lines));
  const double scale = static_cast<double>(count) / outCount;  // source pixels per output pixel
  for (int line = 0; line < lines; ++line) {
    for (int o = 0; o < outCount; ++o) {
      const double from = o * scale, to = (o + 1) * scale;
      Sum sum;
      for (int i = static_cast<int>(from); i < count && i < to; ++i) {
        const double weight = std::min<double>(i + 1, to) - std::max<double>(i, from);
        if (weight > 0) sum.Add(in[static_cast<size_t>(line * stride + i * step)], weight);
      }
      out[static_cast<size_t>(line * outStride + o * outStep)] = sum.Mean(to - from);
    }
  }
  return out;
}

}  // namespace

Image Crop(const Image& image, int x, int y, int width, int height) {
  if (width < 1 || height < 1 || x < 0 || y < 0 || x + width > image.width ||
      y + height > image.height) {
    throw std::invalid_argument("crop " + std::to_string(width) + "x" + std::to_string(height) +
                                "+" + std::to_string(x) + "+" + std::to_string(y) +
                                " is not inside the " + std::to_string(image.width) + "x" +
                                std::to_string(image.height) + " picture");
  }
  Image out;
  out.width = width;
  out.height = height;
  out.pixels.reserve(static_cast<size_t>(width) * static_cast<size_t>(height));
  for (int row = y; row < y + height; ++row) {
    const auto start = image.pixels.begin() + static_cast<ptrdiff_t>(row) * image.width + x;
    out.pixels.insert(out.pixels.end(), start, start + width);
  }
  return out;
}

Image FitSquare(const Image& image, int size, double pixelAspect) {
  if (image.width < 1 || image.height < 1 || size < 1 || !(pixelAspect > 0)) {
    throw std::invalid_argument("nothing to fit into a square");
  }
  // The picture as shown is width x (height * aspect); the longer side becomes `size`.
  const double shownHeight = image.height * pixelAspect;
  const double scale = size / std::max<double>(image.width, shownHeight);
  const int width = std::clamp(static_cast<int>(std::lround(image.width * scale)), 1, size);
  const int height = std::clamp(static_cast<int>(std::lround(shownHeight * scale)), 1, size);
  // Across each row first (image.height rows of `width`), then down each column.
  const std::vector<uint32_t> across =
      Resample(image.pixels, image.width, image.height, 1, image.width, width, 1, width);
  const std::vector<uint32_t> fitted =
      Resample(across, image.height, width, width, 1, height, width, 1);
  Image out;
  out.width = out.height = size;
  out.pixels.assign(static_cast<size_t>(size) * static_cast<size_t>(size), 0xFF000000u);
  const int left = (size - width) / 2, top = (size - height) / 2;
  for (int y = 0; y < height; ++y) {
    std::copy_n(fitted.begin() + static_cast<ptrdiff_t>(y) * width, width,
                out.pixels.begin() + static_cast<ptrdiff_t>(top + y) * size + left);
  }
  return out;
}

}  // namespace host::picture
