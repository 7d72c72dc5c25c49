#pragma once
// A small PRNG of our own (SplitMix64), so that the demo unit of a seed is
// the same on every machine and library: std::rand and the standard
// distributions may differ between implementations.

#include <cstdint>
#include <vector>

namespace hostdb {

class Random
{
public:
    explicit Random(std::uint64_t seed) : m_state(seed) {}

    // A stream for one item of a seed: items do not influence each other, so
    // the first persons of a unit are the same whatever its size.
    static Random stream(std::uint64_t seed, std::uint64_t item)
    {
        Random mixer(seed ^ (item * 0xD1B54A32D192ED03ull));
        return Random(mixer.next() ^ item);
    }

    std::uint64_t next()
    {
        std::uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }

    // Uniform in [low, high]; the modulo bias is irrelevant for demo data.
    int between(int low, int high)
    {
        return low + int(next() % std::uint64_t(high - low + 1));
    }

    // True with the given chance in percent.
    bool percent(int chance) { return between(0, 99) < chance; }

    template <typename T>
    const T &pick(const std::vector<T> &items)
    {
        return items[std::size_t(next() % items.size())];
    }

private:
    std::uint64_t m_state;
};

} // namespace hostdb
