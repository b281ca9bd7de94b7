#pragma once
// The engine's everyday services as a behaviour sees them (Behaviour::core()),
// so a behaviour file that needs its object, time and the log includes those
// headers instead of the whole engine and the JSON library.
namespace eng {

struct Input;
class Log;
class Random;
struct Time;

struct Core {
  Time& time;
  Input& input;
  Random& random;
  Log& log;
};

}  // namespace eng
