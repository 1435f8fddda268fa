#pragma once

// What the converters of Decoders.cpp and Utf16Decoder.cpp share: the blocks they
// work in, the two halves they convert at once, and the input they give back.

#include "ParallelRead.h"

#include <QByteArray>

#include <system_error>
#include <thread>

namespace platform::decoding {

// The bytes converted between two hand-backs of what was read: whole large pages, which
// the system frees at once (a part of one is freed only when memory runs short).
constexpr qsizetype blockBytes = qsizetype(2) << 20;

// A text this large is converted in two halves at once, where two processors may run.
constexpr qsizetype parallelBytes = qsizetype(8) << 20;

// Runs `part(0)` and `part(1)`, at once when `parallel` and a thread can be had. The
// parts write to memory of their own and throw nothing.
template <typename Part>
inline void inTwo(bool parallel, Part part)
{
    std::thread worker;
    if (parallel) {
        try {
            worker = std::thread([&part] { part(1); });
        } catch (const std::system_error &) {
        }
    }
    part(0);
    if (worker.joinable())
        worker.join();
    else
        part(1);
}

// Gives back the input's pages from `start` up to where the conversion has come, when
// no one else holds them (`base` null otherwise).
class InputRelease
{
public:
    InputRelease(char *base, qsizetype start) : m_base(base), m_released(start) {}
    void upTo(qsizetype to)
    {
        if (m_base && to > m_released)
            m_released = releasePages(m_base, m_released, to);
    }

private:
    char *m_base;
    qsizetype m_released;
};

// The stored text, `size` bytes, to be written.
inline char *makeRoom(QByteArray &stored, qsizetype size)
{
    stored = QByteArray();
    stored.resize(size);
    adviseLargePages(stored.data(), size);
    return stored.data();
}

} // namespace platform::decoding
