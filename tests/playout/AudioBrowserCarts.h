#pragma once
// The carts the audio browser's tests search: a store of four (one without audio, one with no
// reference), on a machine root of its own.
#include <gtest/gtest.h>

#include "playout/CartStore.h"
#include "playout/PlayoutCart.h"
#include "support/TestSupport.h"

namespace kestrune::test {

inline PlayoutCart browserCart(const char* number, const char* reference, const char* title, const char* artist,
                               float totalLength = 180) {
  PlayoutCart c;
  c.number = QString::fromUtf8(number);
  c.libraryReference = QString::fromUtf8(reference);
  c.itemTitle = QString::fromUtf8(title);
  c.artistName[0] = QString::fromUtf8(artist);
  c.totalLength = totalLength;
  return c;
}

class AudioBrowserCarts : public ::testing::Test {
 protected:
  AudioBrowserCarts() {
    for (const PlayoutCart& c :
         {browserCart("S100", "HD-1", "Night Bus Home", "The Quays"),
          browserCart("S101", "HD-2", "Morning 100%", "Ana Ríos"), browserCart("J7", "", "Station ident", "", 4.5f),
          browserCart("S102", "HD-3", "Silent_Track", "The Quays", -1)})
      store_.store(c);
  }
  ScopedMachineRoot root_;
  CartStore store_;
};

}  // namespace kestrune::test
