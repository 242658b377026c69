/*
 * Returns free heap memory to the system through glibc's malloc_trim.
 */
#include "app/WorkingSet.h"

#include <malloc.h>

namespace kestrava {

void TrimWorkingSet()
{
    ::malloc_trim(0);
}

}  // namespace kestrava
