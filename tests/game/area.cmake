tovu_area_tests(game DEPS tovu::game tovu::platform)
