// The module's class object and life cycle: one cached class object, the refused requests, the
// creation rules with aggregation, LockServer and the clients of the class object in
// DllCanUnloadNow, and reference counts that balance over many objects (run under ASan for leaks).
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "server.h"

namespace veld::conversion::com::test {
namespace {

// A non-null pointer that no call could return. It is stored into out-parameters before a refused
// call, so the later check for nullptr proves the callee cleared the result rather than leaving it
// untouched.
void* const kJunk = reinterpret_cast<void*>(0x1);

// Two IClassFactory requests and one IUnknown request must all yield the same object, so the
// module hands out a single cached class object instead of a new one per request.
TEST(ClassObject, OneCachedObjectForTheClass) {
  ComPtr<IClassFactory> first, second;
  ComPtr<IUnknown> unknown;
  ASSERT_EQ(server().getClassObject(CLSID_ConvertJ2CB, IID_IClassFactory, first.outVoid()), S_OK);
  ASSERT_EQ(server().getClassObject(CLSID_ConvertJ2CB, IID_IClassFactory, second.outVoid()), S_OK);
  ASSERT_EQ(server().getClassObject(CLSID_ConvertJ2CB, IID_IUnknown, unknown.outVoid()), S_OK);
  EXPECT_EQ(first.get(), second.get());
  // The cast to IUnknown compares identity pointers, so the IUnknown request is checked to return
  // the same object as the factory requests.
  EXPECT_EQ(static_cast<IUnknown*>(first.get()), unknown.get());
}

TEST(ClassObject, ConcurrentFirstRequestsMakeOneObjectThatUnloadingReleases) {
  // A module of its own, so that these are the first requests it sees; ASan finds the class
  // object leaked if unloading does not release it.
  ModuleCopy module;
  auto getClassObject = module.Export<DllGetClassObjectFn>("DllGetClassObject");
  auto canUnloadNow = module.Export<DllCanUnloadNowFn>("DllCanUnloadNow");
  ASSERT_NE(getClassObject, nullptr);
  constexpr int kThreads = 8;
  // Each thread writes only its own slot, so no lock is needed; the vector is read only after
  // every thread is joined.
  std::vector<void*> seen(kThreads, nullptr);
  std::atomic<int> waiting{kThreads};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      // Each thread decrements the shared counter and then spins until it reaches zero, so all
      // eight calls start together; with kThreads at 8, the last thread to arrive takes waiting
      // from 1 to 0 and releases the rest.
      for (--waiting; waiting > 0;) std::this_thread::yield();
      EXPECT_EQ(getClassObject(CLSID_ConvertJ2CB, IID_IClassFactory, &seen[t]), S_OK);
    });
  }
  for (std::thread& thread : threads) thread.join();
  // A race that built two class objects would show two distinct pointers here.
  for (void* object : seen) EXPECT_EQ(object, seen[0]);
  // The eight references taken by the threads are still held, so the module must refuse to unload.
  EXPECT_EQ(canUnloadNow(), S_FALSE);
  // Each successful request added one reference; releasing all eight leaves only the module's own,
  // which unloading must drop.
  for (void* object : seen) static_cast<IClassFactory*>(object)->Release();
  EXPECT_EQ(canUnloadNow(), S_OK);
}

TEST(ClassObject, RefusedRequestsClearTheResult) {
  struct Case {
    const char* what;
    CLSID clsid;
    IID iid;
    HRESULT expected;
  };
  // An unserved class, the null class, and interfaces that belong to the created object rather
  // than the class object; each must fail with its own code.
  const Case cases[] = {
      {"class served by nobody", CLSID_Callback, IID_IClassFactory, CLASS_E_CLASSNOTAVAILABLE},
      {"null class", GUID_NULL, IID_IClassFactory, CLASS_E_CLASSNOTAVAILABLE},
      {"interface of the object, not of the class object", CLSID_ConvertJ2CB, IID_IConvertJ2CB,
       E_NOINTERFACE},
      {"IDispatch", CLSID_ConvertJ2CB, IID_IDispatch, E_NOINTERFACE},
  };
  for (const Case& c : cases) {
    void* result = kJunk;
    EXPECT_EQ(server().getClassObject(c.clsid, c.iid, &result), c.expected) << c.what;
    EXPECT_EQ(result, nullptr) << c.what;
  }
  // A null out-parameter is rejected with E_POINTER.
  EXPECT_EQ(server().getClassObject(CLSID_ConvertJ2CB, IID_IClassFactory, nullptr), E_POINTER);
  // None of the refused requests left a reference behind, so the module can still unload.
  EXPECT_EQ(server().canUnloadNow(), S_OK);
}

TEST(ClassObject, CreationRulesWithAggregation) {
  ComPtr<IClassFactory> factory;
  ASSERT_EQ(server().getClassObject(CLSID_ConvertJ2CB, IID_IClassFactory, factory.outVoid()), S_OK);
  RecordingCallback outer;  // any IUnknown will do as the would-be outer object
  struct Case {
    const char* what;
    IUnknown* outer;
    IID iid;
    HRESULT expected;
  };
  // Aggregation is refused whatever interface is asked for; without an outer object, interfaces
  // the object lacks give E_NOINTERFACE, the class factory interface included.
  const Case cases[] = {
      {"aggregated, asking for IConvertJ2CB", &outer, IID_IConvertJ2CB, CLASS_E_NOAGGREGATION},
      {"aggregated, asking for IDispatch", &outer, IID_IDispatch, CLASS_E_NOAGGREGATION},
      {"interface the object lacks", nullptr, IID_ITypeInfo, E_NOINTERFACE},
      {"class factory interface", nullptr, IID_IClassFactory, E_NOINTERFACE},
  };
  for (const Case& c : cases) {
    void* result = kJunk;
    EXPECT_EQ(factory->CreateInstance(c.outer, c.iid, &result), c.expected) << c.what;
    EXPECT_EQ(result, nullptr) << c.what;
  }
  EXPECT_EQ(factory->CreateInstance(nullptr, IID_IConvertJ2CB, nullptr), E_POINTER);
  // The refused aggregated creations took no lasting reference on the would-be outer object, so
  // its count is still the one it started with.
  EXPECT_EQ(outer.refs, 1u);
  // The factory's reference is dropped first, otherwise it alone would keep canUnloadNow at
  // S_FALSE.
  factory.reset();
  // The objects whose query failed were destroyed.
  EXPECT_EQ(server().canUnloadNow(), S_OK);
}

// The module may unload only when no client holds the class object, no LockServer lock is held and
// no object lives; each step below leaves exactly one of these standing.
TEST(ModuleLifetime, CanUnloadNowWhileObjectsLocksOrClientsRemain) {
  ASSERT_EQ(server().canUnloadNow(), S_OK);
  ComPtr<IClassFactory> factory;
  ASSERT_EQ(server().getClassObject(CLSID_ConvertJ2CB, IID_IClassFactory, factory.outVoid()), S_OK);
  EXPECT_EQ(server().canUnloadNow(), S_FALSE) << "a client holds the class object";
  // The lock keeps the module loaded after the last client reference on the class object is gone.
  EXPECT_EQ(factory->LockServer(1), S_OK);
  factory.reset();
  EXPECT_EQ(server().canUnloadNow(), S_FALSE) << "locked";

  ASSERT_EQ(server().getClassObject(CLSID_ConvertJ2CB, IID_IClassFactory, factory.outVoid()), S_OK);
  // This unlock matches the lock above and brings the lock count back to zero, so the next unlock
  // is one that no lock matches.
  EXPECT_EQ(factory->LockServer(0), S_OK);
  ComPtr<IConvertJ2CB> object;
  ASSERT_EQ(factory->CreateInstance(nullptr, IID_IConvertJ2CB, object.outVoid()), S_OK);
  // An unlock that no lock matches is ignored: it must not let the module go under the object.
  EXPECT_EQ(factory->LockServer(0), S_OK);
  factory.reset();
  EXPECT_EQ(server().canUnloadNow(), S_FALSE) << "an object lives";
  object.reset();
  EXPECT_EQ(server().canUnloadNow(), S_OK);
}

TEST(ModuleLifetime, ReferenceCountsBalanceOverManyObjects) {
  // Two hundred rounds make any reference left over per round show as an ASan leak or as S_FALSE
  // at the final canUnloadNow.
  for (int round = 0; round < 200; ++round) {
    ComPtr<IClassFactory> factory;
    ASSERT_EQ(server().getClassObject(CLSID_ConvertJ2CB, IID_IClassFactory, factory.outVoid()), S_OK);
    // AddRef returns the new count: the module's cached reference plus the test's gives 2, so this
    // one makes 3, and Release brings it back to 2.
    EXPECT_EQ(factory->AddRef(), 3u);  // the module's reference, ours, this one
    EXPECT_EQ(factory->Release(), 2u);

    ComPtr<IConvertJ2CB> object;
    ComPtr<IDispatch> dispatch;
    ComPtr<IUnknown> unknown;
    ASSERT_EQ(factory->CreateInstance(nullptr, IID_IConvertJ2CB, object.outVoid()), S_OK);
    ASSERT_EQ(object->QueryInterface(IID_IDispatch, dispatch.outVoid()), S_OK);
    ASSERT_EQ(dispatch->QueryInterface(IID_IUnknown, unknown.outVoid()), S_OK);
    // object, dispatch and unknown hold one reference each on one shared count, so AddRef gives 4;
    // separate counts per interface would give 2.
    EXPECT_EQ(object->AddRef(), 4u);
    EXPECT_EQ(object->Release(), 3u);
    RecordingCallback callback;
    EXPECT_EQ(object->SetCallBack(&callback), S_OK);
    EXPECT_EQ(callback.refs, 1u) << "no reference is taken on the callback";

    // Outer creates an aggregated inner object each round; leaving the scope must destroy both,
    // with inside released first.
    Outer outer;
    ASSERT_EQ(outer.created, S_OK);
    ComPtr<IConvertJ2CB> inside;
    ASSERT_EQ(outer.QueryInterface(IID_IConvertJ2CB, inside.outVoid()), S_OK);
  }
  EXPECT_EQ(server().canUnloadNow(), S_OK);
}

}  // namespace
}  // namespace veld::conversion::com::test
