#include "krx_test_support.h"
