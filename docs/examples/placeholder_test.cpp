#include "guest_test.h"
