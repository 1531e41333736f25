// Cost of the layout machinery over the bare number conversions.
//
// For the NODE record ("'NODE ',I10,1P,3E15.8") and the 110-column property
// record ("'PROPT',I1,TR1,I1,I1,I1,I10,1P,9E10.3") it times, in alternating
// rounds, the general Layout::format_to into a buffer, the layout compiled
// for the card (CompiledLayout) and the same std::to_chars calls alone, takes
// the fastest round of each and prints ns per record and the ratios.

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <random>
#include <vector>

#include "card_layout.h"
#include "compiled_layout.h"

namespace {

using Clock = std::chrono::steady_clock;

// The input of one NODE record: n fills the I10 field and xyz the three E15.8 fields.
struct Node {
  int32_t n;
  float xyz[3];
};

// The input of one property record in field order. The four flags fill the I1 fields, with TR1
// skipping a column after the first of them.
struct Property {
  int32_t flags[4];
  int32_t number;
  float values[9];
};

// Each loop makes its own draw: the first counts only when positive, the second only when
// negative. Draws of 3 and -2 give the mantissa times 1000, then divided by 100. Magnitudes so run
// from about 1e-6 to 1e7, with either sign.
float deck_value(std::mt19937& rng) {
  std::uniform_real_distribution<float> mantissa(1.0f, 10.0f);
  std::uniform_int_distribution<int> power(-6, 6);
  float v = mantissa(rng);
  for (int p = power(rng); p > 0; --p) v *= 10;
  for (int p = power(rng); p < 0; ++p) v /= 10;
  return (rng() & 1) ? -v : v;
}

// A volatile write must be carried out, so the compiler cannot drop the sums that the timed loops
// produce.
volatile unsigned sink;

// Takes the body as a template parameter so that its call can be inlined rather than go through a
// pointer. The body must return a value that depends on its output; the sum may wrap, which is
// harmless for unsigned.
template <class F>
double ns_per_record(std::size_t count, F&& body) {
  const auto start = Clock::now();
  unsigned check = 0;
  for (std::size_t i = 0; i < count; ++i) check += body(i);
  const auto stop = Clock::now();
  sink = sink + check;
  return std::chrono::duration<double, std::nano>(stop - start).count() /
         static_cast<double>(count);
}

void report(const char* name, double layout_ns, double compiled_ns, double bare_ns) {
  std::printf(
      "%-6s general layout %6.1f ns/record, compiled %6.1f ns/record (%.2f x general), bare to_chars %6.1f "
      "ns/record (general %.2f x, compiled %.2f x)\n",
      name, layout_ns, compiled_ns, compiled_ns / layout_ns, bare_ns, layout_ns / bare_ns,
      compiled_ns / bare_ns);
}

}  // namespace

int main() {
  constexpr std::size_t kRecords = 200000;
  constexpr int kRounds = 15;
  // The fixed seed gives the same records on every run of the program.
  std::mt19937 rng(7);
  std::vector<Node> nodes(kRecords);
  std::vector<Property> props(kRecords);
  for (std::size_t i = 0; i < kRecords; ++i) {
    nodes[i].n = static_cast<int32_t>(i + 1);
    for (float& v : nodes[i].xyz) v = deck_value(rng);
    props[i] = Property{{1, 0, 2, 1}, static_cast<int32_t>(i + 1), {}};
    for (float& v : props[i].values) v = deck_value(rng);
  }

  const Layout node("'NODE ',I10,1P,3E15.8");
  const Layout prop("'PROPT',I1,TR1,I1,I1,I1,I10,1P,9E10.3");
  // Shared by all the bodies below, each overwriting it from the start. The longer record takes 5
  // + 1 + 1 + 3 + 10 + 90 = 110 columns, so 256 bytes leave room.
  char record[256];

  auto node_layout = [&](std::size_t i) {
    const Node& d = nodes[i];
    // Built inside the timed body, so packing the values counts towards the general layout's time.
    const CardValue v[] = {d.n, d.xyz[0], d.xyz[1], d.xyz[2]};
    node.format_to(record, v, 4);
    // Column 20 lies in the first E15.8 field, which spans 15 to 29 counted from 0; returning it
    // makes the result depend on the formatted text.
    return static_cast<unsigned>(record[20]);
  };
  using NodeRecord = CompiledLayout<"'NODE ',I10,1P,3E15.8">;
  using PropertyRecord = CompiledLayout<"'PROPT',I1,TR1,I1,I1,I1,I10,1P,9E10.3">;
  auto node_compiled = [&](std::size_t i) {
    const Node& d = nodes[i];
    NodeRecord::format_to(record, d.n, d.xyz[0], d.xyz[1], d.xyz[2]);
    return static_cast<unsigned>(record[20]);
  };
  auto prop_compiled = [&](std::size_t i) {
    const Property& d = props[i];
    PropertyRecord::format_to(record, d.flags[0], d.flags[1], d.flags[2], d.flags[3], d.number,
                              d.values[0], d.values[1], d.values[2], d.values[3], d.values[4],
                              d.values[5], d.values[6], d.values[7], d.values[8]);
    return static_cast<unsigned>(record[30]);
  };
  // Conversions only: the numbers are packed end to end without name, padding or column positions.
  // Precision 8 gives one digit before the point and eight after, as 1P with E15.8 does.
  auto node_bare = [&](std::size_t i) {
    const Node& d = nodes[i];
    char* p = std::to_chars(record, record + 20, d.n).ptr;
    for (float x : d.xyz)
      p = std::to_chars(p, record + sizeof record, x, std::chars_format::scientific, 8).ptr;
    return static_cast<unsigned>(record[20]);
  };
  auto prop_layout = [&](std::size_t i) {
    const Property& d = props[i];
    const CardValue v[] = {d.flags[0],  d.flags[1],  d.flags[2],  d.flags[3],  d.number,
                           d.values[0], d.values[1], d.values[2], d.values[3], d.values[4],
                           d.values[5], d.values[6], d.values[7], d.values[8]};
    prop.format_to(record, v, 14);
    return static_cast<unsigned>(record[30]);
  };
  auto prop_bare = [&](std::size_t i) {
    const Property& d = props[i];
    char* p = record;
    // A 32-bit integer needs at most 11 characters, sign included, so a limit of 12 is enough.
    for (int32_t f : d.flags) p = std::to_chars(p, p + 12, f).ptr;
    p = std::to_chars(p, p + 12, d.number).ptr;
    for (float x : d.values)
      p = std::to_chars(p, record + sizeof record, x, std::chars_format::scientific, 3).ptr;
    return static_cast<unsigned>(record[30]);
  };

  // Slots 0 to 2 hold NODE and 3 to 5 PROPT, each as general, compiled, bare, the order report
  // expects. The huge start values give way to the first round.
  double best[6] = {1e300, 1e300, 1e300, 1e300, 1e300, 1e300};
  for (int r = 0; r < kRounds; ++r) {
    best[0] = std::min(best[0], ns_per_record(kRecords, node_layout));
    best[1] = std::min(best[1], ns_per_record(kRecords, node_compiled));
    best[2] = std::min(best[2], ns_per_record(kRecords, node_bare));
    best[3] = std::min(best[3], ns_per_record(kRecords, prop_layout));
    best[4] = std::min(best[4], ns_per_record(kRecords, prop_compiled));
    best[5] = std::min(best[5], ns_per_record(kRecords, prop_bare));
  }
  std::printf("fastest of %d alternating rounds of %zu records each\n", kRounds, kRecords);
  report("NODE", best[0], best[1], best[2]);
  report("PROPT", best[3], best[4], best[5]);
  return 0;
}
