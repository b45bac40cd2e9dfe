// Test fixture: the smallest concrete Collection, a bag in insertion order.
// It supplies only what a collection must (add, remove, removeAll, size and
// the walk), so a test of it exercises the Collection protocol alone.
// Include it in one test program only: it defines the class record.
#pragma once

#include <vexbase/collection.h>
#include <vexbase/values.h>

#include <algorithm>
#include <initializer_list>
#include <vector>

class TestBag : public Collection {
  VEXBASE_DECLARE_CLASS(TestBag)

  static TestBag* create(std::initializer_list<IObject*> elements = {}) {
    auto* bag = static_cast<TestBag*>(newObject(&classTestBag));
    for (IObject* e : elements) bag->add(e);
    return bag;
  }

  void clear(int flag) override {
    for (IObject* e : items_)
      if (e != nullptr) e->delRef();
    items_.clear();
    if (flag != 0) Collection::clear(flag);
  }

  IObject* add(IObject* obj) override {
    if (obj != nullptr) obj->newRef();
    items_.push_back(obj);
    ++adds;
    return obj;
  }

  IObject* eachDo(DoFunc fn, void* data) const override {
    ++walks;
    // Index-based, so a callback that appends to the bag cannot invalidate it.
    for (size_t i = 0; i < items_.size(); ++i)
      if (IObject* r = fn(items_[i], data)) return r;
    return nullptr;
  }

  IObject* remove(const IObject* obj) override {
    auto it = std::find(items_.begin(), items_.end(), obj);
    if (it == items_.end()) return nullptr;
    IObject* e = *it;
    items_.erase(it);
    return e;
  }

  Collection* removeAll(const Collection*) override {
    clear(0);
    return this;
  }

  long size() const override { return static_cast<long>(items_.size()); }

  IObject* at(size_t i) const { return items_.at(i); }

  mutable int walks = 0;  // eachDo calls, to show an operation walks once
  int adds = 0;           // add calls

 protected:
  TestBag() = default;
  ~TestBag() override { TestBag::clear(0); }

 private:
  std::vector<IObject*> items_;
};

VEXBASE_IMPLEMENT_CREATABLE_CLASS(TestBag, Collection);
