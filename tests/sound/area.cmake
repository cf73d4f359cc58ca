tovu_area_tests(sound DEPS tovu::sound)
