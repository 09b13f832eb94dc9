#include "engine/core/time.h"

#include "engine/core/world.h"

namespace engine {

double Time::GameTime() {
    return World::Current().Clock().gameTime;
}
float Time::DeltaTime() {
    return World::Current().DeltaTime();
}
float Time::UnscaledDeltaTime() {
    return World::Current().UnscaledDeltaTime();
}
double Time::UnscaledTime() {
    return World::Current().Clock().realTime;
}
double Time::RealtimeSinceStartup() {
    return World::Current().RealtimeSinceStartup();
}
float Time::TimeScale() {
    return World::Current().TimeScale();
}
void Time::SetTimeScale(float scale) {
    World::Current().SetTimeScale(scale);
}
long long Time::FrameCount() {
    return World::Current().Clock().frame;
}
int Time::TargetFrameRate() {
    return World::Current().TargetFrameRate();
}
void Time::SetTargetFrameRate(int fps) {
    World::Current().SetTargetFrameRate(fps);
}

}  // namespace engine
