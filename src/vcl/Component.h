// Owned objects with a name: an owner frees the components it owns when it goes.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "vcl/EventTypes.h"

namespace vcl {

class TComponent : public TObject {
 public:
  explicit TComponent(TComponent* owner) : owner_(owner) {}
  TComponent(const TComponent&) = delete;
  TComponent& operator=(const TComponent&) = delete;
  ~TComponent() override = default;

  TComponent* Owner() const { return owner_; }
  const std::string& Name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }

  // Takes ownership; returns the component for convenience.
  template <class T>
  T* Adopt(std::unique_ptr<T> component) {
    T* raw = component.get();
    components_.push_back(std::move(component));
    return raw;
  }

 private:
  TComponent* owner_;
  std::string name_;
  std::vector<std::unique_ptr<TComponent>> components_;
};

}  // namespace vcl
