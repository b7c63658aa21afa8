#pragma once
// What a relay's refusal means, in words that follow "cannot join the room: ".

#include <string>

#include "net/messages.h"

namespace net {

std::string RefusalText(RefusalReason reason);

}  // namespace net
