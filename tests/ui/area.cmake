tovu_area_tests(ui DEPS tovu::ui tovu::font)
