// PLACEHOLDER: replaced by the instruction helpers.
#include "cpu/helpers.h"
