#include <engines/RecordBufferPool.h>

#include <framework/Lock.h>
#include <framework/SharedObject.h>

#include <mfapi.h>
#include <mferror.h>

#include <new>
#include <utility>
#include <vector>

namespace
{
// Free buffers kept beyond what the writer holds.
constexpr size_t kMostFreeBlocks = 4;
} // namespace

struct RecordBufferPool::State
{
    CriticalSection lock;
    DWORD blockSize = 0;
    std::vector<std::unique_ptr<BYTE[]>> freeBlocks;
    volatile LONG allocations = 0;

    // A block of the size in force comes back; others, and those beyond the few kept, go.
    void GiveBack(std::unique_ptr<BYTE[]> block, DWORD size)
    {
        ScopedLock hold(lock);
        if (size != blockSize || freeBlocks.size() >= kMostFreeBlocks) return;
        try {
            freeBlocks.push_back(std::move(block));
        } catch (const std::bad_alloc&) {}
    }
};

namespace
{

// One picture's memory, lent by the pool until the last reference goes.
class PooledBuffer : public IMFMediaBuffer
{
public:
    using InterfaceList = Interfaces<IMFMediaBuffer>;

    PooledBuffer(std::shared_ptr<RecordBufferPool::State> pool, std::unique_ptr<BYTE[]> block, DWORD size) noexcept
        : m_pool(std::move(pool)), m_block(std::move(block)), m_size(size)
    {}
    virtual ~PooledBuffer() { m_pool->GiveBack(std::move(m_block), m_size); }

    STDMETHODIMP Lock(BYTE** data, DWORD* maxLength, DWORD* currentLength) override
    {
        if (!data) return E_POINTER;
        *data = m_block.get();
        if (maxLength) *maxLength = m_size;
        if (currentLength) *currentLength = m_length;
        return S_OK;
    }
    STDMETHODIMP Unlock() override { return S_OK; }
    STDMETHODIMP GetCurrentLength(DWORD* length) override
    {
        if (!length) return E_POINTER;
        *length = m_length;
        return S_OK;
    }
    STDMETHODIMP SetCurrentLength(DWORD length) override
    {
        if (length > m_size) return E_INVALIDARG;
        m_length = length;
        return S_OK;
    }
    STDMETHODIMP GetMaxLength(DWORD* length) override
    {
        if (!length) return E_POINTER;
        *length = m_size;
        return S_OK;
    }

private:
    std::shared_ptr<RecordBufferPool::State> m_pool;
    std::unique_ptr<BYTE[]> m_block;
    const DWORD m_size;
    DWORD m_length = 0;
};

} // namespace

RecordBufferPool::RecordBufferPool() : m_state(std::make_shared<State>()) {}

RecordBufferPool::~RecordBufferPool() = default;

HRESULT RecordBufferPool::Take(DWORD size, IMFMediaBuffer** buffer)
{
    if (!buffer) return E_POINTER;
    *buffer = nullptr;
    if (size == 0) return E_INVALIDARG;
    std::unique_ptr<BYTE[]> block;
    {
        ScopedLock hold(m_state->lock);
        if (size != m_state->blockSize) {
            m_state->freeBlocks.clear();
            m_state->blockSize = size;
        }
        if (!m_state->freeBlocks.empty()) {
            block = std::move(m_state->freeBlocks.back());
            m_state->freeBlocks.pop_back();
        }
    }
    if (!block) {
        block.reset(new (std::nothrow) BYTE[size]);
        if (!block) return E_OUTOFMEMORY;
        InterlockedIncrement(&m_state->allocations);
    }
    return SharedObject<PooledBuffer>::Create(buffer, m_state, std::move(block), size);
}

LONG RecordBufferPool::Allocations() const noexcept
{
    return InterlockedCompareExchange(&m_state->allocations, 0, 0);
}
