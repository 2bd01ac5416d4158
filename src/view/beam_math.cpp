// The beam look's set-up arithmetic, with no library function, so that a size's shapes
// are the same on every machine.
#include "view/beam_math.h"

double root(double x)
{
    if (x <= 0) {
        return 0;
    }
    double r = 1;
    while (r * r < x) {
        r *= 2;
    }
    // From above, each step comes down until it can no longer.
    for (double next = (r + x / r) / 2; next < r; next = (r + x / r) / 2) {
        r = next;
    }
    return r;
}

double log_of(double x)
{
    double sum = 0;
    while (x >= 2) {
        x /= 2;
        sum += 0.69314718055994530942;
    }
    const double z = (x - 1) / (x + 1);
    double power = z;
    for (int n = 1; n < 60; n += 2) {
        sum += 2 * power / n;
        power *= z * z;
    }
    return sum;
}
