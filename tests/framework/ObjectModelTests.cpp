/*
 * Tests reference counting, interface lookup and two-phase creation of the framework's shared
 * objects, then its HRESULT conversion, its scoped lock and one interface id. Small test classes
 * count themselves in g_alive as they are built and destroyed, and the ObjectModel fixture clears
 * that counter before a test and expects zero after it. A test therefore fails if a reference is
 * left over, even when its own expectations hold. Objects come either from
 * SharedObject<T>::Create, which hands out one reference, or from new on a ComBase class, whose
 * first reference is taken by a ComPtr.
 */
#include <framework/ComBase.h>
#include <framework/ComPtr.h>
#include <framework/CritSec.h>
#include <framework/HResult.h>
#include <framework/InkTablet2.h>
#include <framework/SharedObject.h>

#include <gtest/gtest.h>

#include <thread>
#include <vector>

// The test interfaces return different numbers (1, 2 and 3), so a call that lands in the wrong
// vtable after a cast or query shows up as a wrong value.
struct ITestFirst : public IUnknown
{
    virtual int STDMETHODCALLTYPE First() = 0;
};
struct ITestSecond : public IUnknown
{
    virtual int STDMETHODCALLTYPE Second() = 0;
};
struct ITestBase : public IUnknown
{
    virtual int STDMETHODCALLTYPE FromBase() = 0;
};
// Has an id but appears in no class's interface list, so a query for it must fail.
struct ITestUnlisted : public IUnknown
{
};
__CRT_UUID_DECL(ITestFirst, 0x11111111, 0x0000, 0x0000, 0, 0, 0, 0, 0, 0, 0, 1)
__CRT_UUID_DECL(ITestSecond, 0x11111111, 0x0000, 0x0000, 0, 0, 0, 0, 0, 0, 0, 2)
__CRT_UUID_DECL(ITestBase, 0x11111111, 0x0000, 0x0000, 0, 0, 0, 0, 0, 0, 0, 3)
__CRT_UUID_DECL(ITestUnlisted, 0x11111111, 0x0000, 0x0000, 0, 0, 0, 0, 0, 0, 0, 4)

namespace
{
// A plain int is enough because objects are built and destroyed on the test's own thread; the
// worker threads below only add and drop references while that thread holds one.
int g_alive = 0;
int g_initializeCalls = 0;

// Plays the part of a framework base class that brings its own list (as the message
// handler does for the windows derived from it).
class TestBase : public ITestBase
{
public:
    using InterfaceList = Interfaces<ITestBase>;
    int STDMETHODCALLTYPE FromBase() override { return 3; }
};

// Leaves AddRef, Release and QueryInterface unimplemented, so it cannot be instantiated by itself;
// SharedObject<Plain> has to supply them.
class Plain : public ITestFirst, public ITestSecond
{
public:
    using InterfaceList = Interfaces<ITestFirst, ITestSecond>;
    Plain() { ++g_alive; }
    virtual ~Plain() { --g_alive; }
    int STDMETHODCALLTYPE First() override { return 1; }
    int STDMETHODCALLTYPE Second() override { return 2; }
};

// Its list nests the list of TestBase, so ITestBase is found only if the lookup descends into
// nested lists. Initialize returns whatever result the constructor was given, which lets a test
// choose success or failure of the second phase.
class TwoPhase : public ITestSecond, public IInitializable, public TestBase
{
public:
    using InterfaceList = Interfaces<ITestSecond, IInitializable, TestBase::InterfaceList>;
    explicit TwoPhase(HRESULT result) : m_result(result) { ++g_alive; }
    virtual ~TwoPhase() { --g_alive; }
    HRESULT STDMETHODCALLTYPE Initialize() override
    {
        ++g_initializeCalls;
        return m_result;
    }
    int STDMETHODCALLTYPE Second() override { return 2; }

private:
    HRESULT m_result;
};

// Release returns the count after the temporary reference is dropped, so the result is the number
// of references held by others. It is exact only while no other thread touches the object.
ULONG RefCount(IUnknown* p)
{
    p->AddRef();
    return p->Release();
}

class ObjectModel : public testing::Test
{
protected:
    void SetUp() override
    {
        g_alive = 0;
        g_initializeCalls = 0;
    }
    // Runs after the test body has returned, when its local ComPtrs have already released their
    // references.
    void TearDown() override { EXPECT_EQ(0, g_alive) << "an object leaked"; }
};
} // namespace

TEST_F(ObjectModel, CreateWithoutSecondPhaseHandsOutOneReference)
{
    ITestFirst* first = nullptr;
    ASSERT_EQ(S_OK, SharedObject<Plain>::Create(&first));
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(1u, RefCount(first));
    EXPECT_EQ(0, g_initializeCalls);
    EXPECT_EQ(0u, first->Release());
    EXPECT_EQ(0, g_alive);
}

TEST_F(ObjectModel, IdentityIsTheFirstEntryOfTheList)
{
    ComPtr<ITestSecond> second;
    ASSERT_EQ(S_OK, SharedObject<TwoPhase>::Create(second.Out(), S_OK));
    EXPECT_EQ(1, g_initializeCalls);

    ComPtr<IUnknown> viaSecond, identityFromBase;
    ComPtr<ITestBase> base;
    ASSERT_EQ(S_OK, second->QueryInterface(IID_IUnknown, viaSecond.Out()));
    ASSERT_EQ(S_OK, second.As(base));
    ASSERT_EQ(S_OK, base->QueryInterface(IID_IUnknown, identityFromBase.Out()));
    // Each interface base carries its own IUnknown, so the addresses can differ within one object.
    // COM compares objects by the pointer returned for IID_IUnknown, which must be the same
    // whichever interface is asked.
    EXPECT_EQ(static_cast<IUnknown*>(second.Get()), viaSecond.Get());
    EXPECT_EQ(viaSecond.Get(), identityFromBase.Get());
    EXPECT_EQ(3, base->FromBase());
    // The four references are second, viaSecond, base and identityFromBase.
    EXPECT_EQ(4u, RefCount(second.Get()));
}

TEST_F(ObjectModel, UnlistedInterfaceAndNullOutPointer)
{
    ComPtr<ITestFirst> first;
    ASSERT_EQ(S_OK, SharedObject<Plain>::Create(first.Out()));

    // A non-null start value proves that the failing query itself writes null to the out-pointer.
    void* out = reinterpret_cast<void*>(0x1234);
    EXPECT_EQ(E_NOINTERFACE, first->QueryInterface(__uuidof(ITestUnlisted), &out));
    EXPECT_EQ(nullptr, out);
    EXPECT_EQ(E_NOINTERFACE, first->QueryInterface(__uuidof(IInitializable), &out));
    EXPECT_EQ(E_POINTER, first->QueryInterface(__uuidof(ITestSecond), nullptr));
    EXPECT_EQ(1u, RefCount(first.Get()));
}

TEST_F(ObjectModel, FailingInitializeLeavesNothingAlive)
{
    ITestSecond* out = reinterpret_cast<ITestSecond*>(0x1234);
    // The constructor has already counted the object when Initialize fails, so Create must destroy
    // it, null the out-pointer and pass the error code on.
    EXPECT_EQ(E_INVALIDARG, SharedObject<TwoPhase>::Create(&out, E_INVALIDARG));
    EXPECT_EQ(nullptr, out);
    EXPECT_EQ(1, g_initializeCalls);
    EXPECT_EQ(0, g_alive);
}

TEST_F(ObjectModel, ReferencesFromManyThreads)
{
    ComPtr<ITestFirst> first;
    ASSERT_EQ(S_OK, SharedObject<Plain>::Create(first.Out()));
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        // The raw pointer stays valid because first keeps its reference until all threads are
        // joined. Each pass adds two references and drops them again; a lost update would leave a
        // final count other than 1 or destroy the object early.
        threads.emplace_back([p = first.Get()] {
            for (int i = 0; i < 10000; ++i) {
                ComPtr<ITestFirst> copy(p);
                ComPtr<ITestSecond> other;
                copy.As(other);
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(1u, RefCount(first.Get()));
}

TEST_F(ObjectModel, ComPtrOwnsExactlyOneReference)
{
    ITestFirst* raw = nullptr;
    ASSERT_EQ(S_OK, SharedObject<Plain>::Create(&raw));
    {
        ComPtr<ITestFirst> a(raw);
        EXPECT_EQ(2u, RefCount(raw));
        ComPtr<ITestFirst> b(a);
        EXPECT_EQ(3u, RefCount(raw));
        ComPtr<ITestFirst> c;
        c = b;
        c = raw; // self-assignment of the same pointer keeps the count
        EXPECT_EQ(4u, RefCount(raw));
        EXPECT_FALSE(!c);
        b.Reset();
        EXPECT_TRUE(!b);
        EXPECT_EQ(3u, RefCount(raw));

        ITestFirst* copied = nullptr;
        EXPECT_EQ(S_OK, a.CopyTo(&copied));
        EXPECT_EQ(raw, copied);
        copied->Release();

        // Out() drops the held reference before giving out its address, so the count goes from 3
        // to 2: raw and c remain.
        a.Out();
        EXPECT_EQ(2u, RefCount(raw));
    }
    EXPECT_EQ(1u, RefCount(raw));

    ComPtr<ITestFirst> empty;
    // Holds a borrowed address without a reference of its own, so overwriting it with null leaks
    // nothing.
    ITestFirst* fromEmpty = raw;
    EXPECT_EQ(S_OK, empty.CopyTo(&fromEmpty));
    EXPECT_EQ(nullptr, fromEmpty);

    SafeRelease(&raw);
    EXPECT_EQ(nullptr, raw);
    SafeRelease(&raw); // already null: nothing happens
    EXPECT_EQ(0, g_alive);
}

// {4327AC14-3172-4807-BF40-02C7475A2520} stands here for a class that answers its own id.
class SelfAnswering;
// Comes before the class definition because the id is attached by a template specialization, which
// must be declared before its first use.
__CRT_UUID_DECL(SelfAnswering, 0x4327AC14, 0x3172, 0x4807, 0xBF, 0x40, 0x02, 0xC7, 0x47, 0x5A, 0x25, 0x20)

class SelfAnswering : public ComBase<QiListSelf<SelfAnswering, QiList<ITestFirst, QiList<ITestSecond>>>>
{
public:
    SelfAnswering() { ++g_alive; }
    ~SelfAnswering() override { --g_alive; }
    int STDMETHODCALLTYPE First() override { return 1; }
    int STDMETHODCALLTYPE Second() override { return 2; }
};

class OnlyUnknown : public ComBase<QiList<IUnknown>>
{
public:
    OnlyUnknown() { ++g_alive; }
    ~OnlyUnknown() override { --g_alive; }
};

TEST_F(ObjectModel, ComBaseWalksItsChain)
{
    // The object must start with a count of zero: the ComPtr constructor adds a reference, and a
    // start at one would leave the object alive at TearDown.
    ComPtr<ITestFirst> first(new SelfAnswering);
    void* out = nullptr;
    ASSERT_EQ(S_OK, first->QueryInterface(__uuidof(SelfAnswering), &out));
    // The cast from void* is valid only because the query for the class's own id yields a
    // SelfAnswering pointer, not one of its interface pointers.
    auto* self = static_cast<SelfAnswering*>(out);
    EXPECT_EQ(2, self->Second());
    self->Release();

    ComPtr<ITestSecond> second;
    ASSERT_EQ(S_OK, first.As(second));
    EXPECT_EQ(2, second->Second());
    ComPtr<IUnknown> identity;
    ASSERT_EQ(S_OK, second->QueryInterface(IID_IUnknown, identity.Out()));
    EXPECT_EQ(static_cast<IUnknown*>(first.Get()), identity.Get());

    out = reinterpret_cast<void*>(0x1234);
    EXPECT_EQ(E_NOINTERFACE, first->QueryInterface(__uuidof(ITestUnlisted), &out));
    EXPECT_EQ(nullptr, out);

    // A null out-pointer is refused for every id, listed or not, and takes no reference.
    const ULONG held = RefCount(first.Get());
    for (REFIID iid : {__uuidof(SelfAnswering), __uuidof(ITestFirst), __uuidof(ITestSecond), IID_IUnknown,
                       __uuidof(ITestUnlisted)}) {
        EXPECT_EQ(E_POINTER, first->QueryInterface(iid, nullptr));
    }
    EXPECT_EQ(held, RefCount(first.Get()));

    ComPtr<IUnknown> unknown(new OnlyUnknown);
    EXPECT_EQ(E_NOINTERFACE, unknown->QueryInterface(__uuidof(ITestFirst), &out));
    EXPECT_EQ(S_OK, unknown->QueryInterface(IID_IUnknown, &out));
    static_cast<IUnknown*>(out)->Release();
}

TEST(HResults, Win32FailuresBecomeHResults)
{
    struct Case
    {
        long code;
        HRESULT expected;
    };
    // Only the low 16 bits of a positive code are kept: 0x12345 becomes 0x2345, and with
    // 0x80070000 added gives 0x80072345. A value that is already a failing HRESULT is negative as
    // a long and passes unchanged.
    const Case cases[] = {
        {0, S_OK},
        {ERROR_FILE_NOT_FOUND, static_cast<HRESULT>(0x80070002)},
        {ERROR_INVALID_PARAMETER, E_INVALIDARG},
        {0x12345, static_cast<HRESULT>(0x80072345)},
        {static_cast<long>(0x80004005), E_FAIL},
    };
    for (const Case& c : cases) EXPECT_EQ(c.expected, HResultFromWin32(c.code)) << c.code;

    // With no error recorded the two functions differ: FailureFromLastError still answers E_FAIL,
    // so a caller that knows something failed never reports success.
    SetLastError(0);
    EXPECT_EQ(S_OK, HResultFromLastError());
    EXPECT_EQ(E_FAIL, FailureFromLastError());
    SetLastError(ERROR_ACCESS_DENIED);
    EXPECT_EQ(E_ACCESSDENIED, FailureFromLastError());
}

namespace
{
class CountingLock : public CCritSec
{
public:
    void Lock() override
    {
        CCritSec::Lock();
        // Both counters change only while the lock is held, after the base Lock and before the
        // base Unlock, so they need no atomics.
        ++locks;
    }
    void Unlock() override
    {
        ++unlocks;
        CCritSec::Unlock();
    }
    int locks = 0;
    int unlocks = 0;
};
} // namespace

TEST(CritSec, ScopedLockGoesThroughTheVirtualOperations)
{
    CountingLock lock;
    long shared = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 1000; ++i) {
                // Released at the end of each pass. Calls that bypassed the overrides would leave
                // both counters at 0 instead of 4 x 1000.
                ScopedCritSecLock hold(&lock);
                ++shared;
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(4000, shared);
    EXPECT_EQ(4000, lock.locks);
    EXPECT_EQ(4000, lock.unlocks);
}

TEST(InkTablet2, DeclaredWithThePlatformId)
{
    const IID expected = {0x90C91AD2, 0xFA36, 0x49D6, {0x95, 0x16, 0xCE, 0x8D, 0x57, 0x0F, 0x6F, 0x85}};
    EXPECT_TRUE(IsEqualIID(expected, __uuidof(IInkTablet2)));
}
