#include "pilot_test_support.h"
int main()
{
    return 0;
}
