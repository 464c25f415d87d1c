#pragma once

#include <cstddef>

/** Memory straight from the system, all zeros, whose pages take up memory only once they are
    first written: for buffers that must start silent and that most instances never use (a
    voice's restart-tail ring: fifteen voices an instance, few of which ever restart a note).
    A write to a page not yet used costs the writer one page fault, once. Freed with the
    object; make and free off the audio thread. */
class ZeroedPages
{
public:
    ZeroedPages() = default;

    /** At least bytes of zeros; throws std::bad_alloc when the system has none to give. */
    explicit ZeroedPages (std::size_t bytes);
    ~ZeroedPages();

    ZeroedPages (ZeroedPages&&) noexcept;
    ZeroedPages& operator= (ZeroedPages&&) noexcept;

    void* get() const noexcept              { return data; }
    std::size_t getSize() const noexcept    { return size; }

private:
    void release() noexcept;

    void* data = nullptr;
    std::size_t size = 0;

    ZeroedPages (const ZeroedPages&) = delete;
    ZeroedPages& operator= (const ZeroedPages&) = delete;
};
