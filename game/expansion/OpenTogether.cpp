// Opening the objects that come with a bought one.
#include "expansion/OpenTogether.h"

namespace game {

void OpenTogether::OnEnable() {
  for (const auto& ref : objects)
    if (eng::GameObject* go = ref.get()) go->SetActive(true);
}

void RegisterOpenTogether(eng::ComponentRegistry& r) {
  r.Register<OpenTogether>("OpenTogether").Field("objects", &OpenTogether::objects);
}

}  // namespace game
