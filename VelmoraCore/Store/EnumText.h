#pragma once

#include <QList>

#include <optional>

namespace velmora {

// Every closed set is an enum class with `toRaw(E)` (its stored form) and a
// specialisation of `allCases<E>()` in its declared order. `fromRaw` is then
// the one exact-match decoder for all of them.
template <typename E>
QList<E> allCases();

template <typename E, typename Raw>
std::optional<E> fromRaw(const Raw& raw)
{
    for (E value : allCases<E>()) {
        if (toRaw(value) == raw)
            return value;
    }
    return std::nullopt;
}

} // namespace velmora
