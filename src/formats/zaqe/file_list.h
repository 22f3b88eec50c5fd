#pragma once

// What the ZAQE listing keeps of the titles its searches find.

#include "dtesk/types.h"

namespace dtesk::zaqe {

// False for the kinds whose files carry a number after a fixed prefix ("SFC12", "SFCT3"): their
// listing keeps only some of the titles it finds. Every other kind's listing keeps them all.
bool ListsEveryTitle(SHORT kind);

}  // namespace dtesk::zaqe
