// Writing a deck of 100 MB through the deck channel against cp of the same
// file.
//
// In alternating rounds it writes NODE records (ready texts, so the channel
// alone is timed) through open_deck / deck_write_record / close_deck into a
// fresh file, and copies that file with cp into a fresh file in the same
// folder (std::system, so the process start is part of cp's time). The
// fastest round of each gives the ratio. A third figure writes the same
// records with deck_write, formatting included, for scale.
//
// Usage: deck_write_bench [folder]   (default: the current folder)

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "card_layout.h"
#include "deck_channel.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::size_t kDeckBytes = std::size_t{100} << 20;

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

std::string quoted(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

}  // namespace

int main(int argc, char** argv) {
  const std::filesystem::path folder = argc > 1 ? argv[1] : ".";
  const std::filesystem::path work = folder / "deck_write_bench.tmp";
  std::filesystem::create_directories(work);
  const std::string deck = (work / "deck.inp").string();
  const std::string copy = (work / "copy.inp").string();

  // A pool of distinct NODE records, cycled until the deck holds 100 MB.
  const Layout node("'NODE ',I10,1P,3E15.8");
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> coordinate(-1000.0f, 1000.0f);
  struct Node {
    float x, y, z;
  };
  std::vector<Node> nodes(4096);
  std::vector<std::string> pool;
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    nodes[i] = {coordinate(rng), coordinate(rng), coordinate(rng)};
    pool.push_back(
        format_record(node, static_cast<int32_t>(i + 1), nodes[i].x, nodes[i].y, nodes[i].z));
  }
  const std::size_t records = kDeckBytes / (pool[0].size() + 2);

  const int32_t length = static_cast<int32_t>(deck.size());
  auto write_deck = [&](bool format) {
    std::filesystem::remove(deck);
    const auto start = Clock::now();
    int32_t flag = 0;
    open_deck(deck.c_str(), length, flag);
    if (flag != 0) {
      std::fprintf(stderr, "cannot open %s\n", deck.c_str());
      std::exit(1);
    }
    for (std::size_t i = 0; i < records; ++i) {
      const std::size_t k = i % pool.size();
      const bool ok =
          format ? deck_write(node, static_cast<int32_t>(i + 1), nodes[k].x, nodes[k].y, nodes[k].z)
                 : deck_write_record(pool[k]);
      if (!ok) {
        std::fprintf(stderr, "write failed\n");
        std::exit(1);
      }
    }
    close_deck(flag);
    if (flag != 0) {
      std::fprintf(stderr, "close failed\n");
      std::exit(1);
    }
    return seconds_since(start);
  };
  const std::string cp = "cp " + quoted(deck) + " " + quoted(copy);
  auto copy_deck = [&] {
    std::filesystem::remove(copy);
    const auto start = Clock::now();
    if (std::system(cp.c_str()) != 0) {
      std::fprintf(stderr, "cp failed\n");
      std::exit(1);
    }
    return seconds_since(start);
  };

  constexpr int kRounds = 7;
  double channel = 1e300, formatted = 1e300, copied = 1e300;
  for (int r = 0; r < kRounds; ++r) {
    channel = std::min(channel, write_deck(false));
    copied = std::min(copied, copy_deck());
  }
  for (int r = 0; r < 3; ++r) formatted = std::min(formatted, write_deck(true));
  const double mb = static_cast<double>(std::filesystem::file_size(deck)) / (1 << 20);
  std::printf("deck of %.1f MB (%zu NODE records), fastest of %d alternating rounds\n", mb, records,
              kRounds);
  std::printf("deck_write_record  %7.1f ms   cp %7.1f ms   ratio %.3f\n", channel * 1e3,
              copied * 1e3, channel / copied);
  std::printf("deck_write (formatting included) %7.1f ms   ratio to cp %.2f\n", formatted * 1e3,
              formatted / copied);
  std::filesystem::remove_all(work);
  return 0;
}
