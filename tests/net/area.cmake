tovu_area_tests(net DEPS tovu::net)
