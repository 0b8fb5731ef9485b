// What a form class offers its stored description: its handlers and its control fields, by name.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "vcl/EventTypes.h"

namespace vcl {

class TControl;

using PublishedHandler = std::variant<TNotifyEvent, TKeyEvent, TKeyPressEvent, TCloseEvent,
                                      TMouseEvent, TMouseMoveEvent>;

struct PublishedMethod {
  std::string Name;
  PublishedHandler Handler;
};

struct PublishedField {
  std::string Name;
  // Stores the control in the field; false when the control is of another class than the field.
  std::function<bool(TControl*)> Bind;
};

struct PublishedTable {
  std::vector<PublishedMethod> Methods;
  std::vector<PublishedField> Fields;
};

// A field entry for `field`, filled with the control of that name once it has been built.
template <class T>
PublishedField Field(std::string name, T*& field) {
  return {std::move(name), [&field](TControl* control) {
            field = dynamic_cast<T*>(control);
            return field != nullptr;
          }};
}

}  // namespace vcl
