// The error every media reader raises for a damaged or unexpected file, naming what is wrong.
#pragma once

#include <stdexcept>
#include <string>

namespace media {

class MediaError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace media
