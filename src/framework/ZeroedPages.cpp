#include "ZeroedPages.h"

#include <new>
#include <utility>

#include <sys/mman.h>

ZeroedPages::ZeroedPages (std::size_t bytes)
{
    if (bytes == 0)
        return;

    // An anonymous mapping: the system hands out pages of zeros as they are first touched. (A
    // heap block would be zeroed by writing it, or reused already written.)
    auto* block = ::mmap (nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);

    if (block == MAP_FAILED)
        throw std::bad_alloc();

    data = block;
    size = bytes;
}

ZeroedPages::~ZeroedPages()
{
    release();
}

ZeroedPages::ZeroedPages (ZeroedPages&& other) noexcept
    : data (std::exchange (other.data, nullptr)),
      size (std::exchange (other.size, 0))
{
}

ZeroedPages& ZeroedPages::operator= (ZeroedPages&& other) noexcept
{
    if (this != &other)
    {
        release();
        data = std::exchange (other.data, nullptr);
        size = std::exchange (other.size, 0);
    }

    return *this;
}

void ZeroedPages::release() noexcept
{
    if (data != nullptr)
        ::munmap (data, size);

    data = nullptr;
    size = 0;
}
