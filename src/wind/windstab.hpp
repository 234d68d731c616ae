// Reduction of a measured wind speed to the neutral-equivalent wind at a
// reference height by Monin-Obukhov similarity over the sea.
#pragma once

namespace buoyspec {

// Fills u10 (the wind the caller uses), obl (Obukhov length), cd (drag
// coefficient) and z0 (roughness length) of the last pass, and replaces
// rhum (relative humidity, fraction) by the absolute humidity of the air
// (g/m3). Heights in m, temperatures in degrees Celsius, pressure in hPa.
// Single-precision arithmetic throughout; every formula is evaluated left to
// right as written, since the printed winds depend on each rounding.
void windstab(float& u10, float& obl, float& cd, float& z0, float uz, float zu, float tair,
              float zt, float& rhum, float zq, float tsea, float pres, float zr);

}  // namespace buoyspec
