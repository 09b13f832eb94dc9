/*
 * Turns a click on a star into a rating: the star's button raises Clicked, and the bar's handler
 * stores the rating, relights the row and raises Rated. StarsBar::Start attaches one handler per
 * star, each with its own value.
 */
#include "ui/stars_bar.h"

#include "engine/core/game_object.h"

namespace game {

// ---- StarItem -----------------------------------------------------------------------------------

void StarItem::OnEnable() {
    image = GetComponent<engine::Image>();
    button = GetComponent<engine::Button>();
    // Added per enable and taken away per disable, so a star that comes back clicks once.
    if (button) button->onClick.Add(this, &StarItem::OnClick);
    // Must follow the image lookup, since the sprite is set through `image`.
    SetActive(m_defaultState);
}

void StarItem::OnDisable() {
    if (button) button->onClick.Remove(this, &StarItem::OnClick);
}

void StarItem::OnClick() {
    if (!Clicked.Empty()) Clicked.Raise();
}

void StarItem::SetActive(bool lit) {
    active = lit;
    if (image) image->sprite = lit ? m_fullSprite : m_emptySprite;
}

// ---- StarsBar -----------------------------------------------------------------------------------

void StarsBar::Start() {
    for (size_t i = 0; i < m_stars.size(); ++i) {
        const int value = static_cast<int>(i) + 1;
        m_stars[i]->Clicked.Add(this, &m_stars[i], [this, value] { OnStarSelect(value); });
    }
}

void StarsBar::OnStarSelect(int value) {
    // Stored before Rated is raised, so listeners read the new Rating(). A value of 3 lights
    // indexes 0 to 2.
    rating = value;
    for (size_t i = 0; i < m_stars.size(); ++i)
        if (StarItem* star = m_stars[i].Get()) star->SetActive(static_cast<int>(i) < value);
    if (!Rated.Empty()) Rated.Raise();
}

}  // namespace game
